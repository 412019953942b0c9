#include "documents/DocumentSave.h"

// Placeholder until the save engine lands: nothing is stored.
bool RunDocumentSave(const DocumentDraft&)
{
    return false;
}
