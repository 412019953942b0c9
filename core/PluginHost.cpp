#include "core/PluginHost.h"

#include "core/BuildMark.h"
#include "core/DataAccess.h"
#include "platform/text/Paths.h"
#include "platform/runtime/WindowRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <dlfcn.h>

namespace {

// Opens a library by its absolute path (dlopen searches nowhere for a name
// holding a "/"); null when it is missing or does not load. Symbols are bound
// at once, so a library with unresolved references fails here and not in the
// middle of the call.
void* OpenLibrary(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        qWarning("library %s not loaded: %s", file.constData(), dlerror());
    return handle;
}

void* FindSymbol(void* handle, const char* name)
{
    dlerror();
    return dlsym(handle, name);
}

// The libraries this program delivers: they carry the mark, and one
// without it is an old build.
bool isDeliveredPlugin(const QString& path)
{
    const QString file = QFileInfo(path).fileName();
    return file == QLatin1String("libVelquin.so") || file == QLatin1String("libDastrow.so");
}

// True when the library may be handed the host's objects: its build mark is
// the program's, or it is an installation's library without a mark.
bool buildMarkAccepted(void* handle, const QString& path)
{
    const auto* mark = static_cast<const char*>(FindSymbol(handle, WB_PLUGIN_BUILD_MARK_NAME));
    if (!mark)
        return !isDeliveredPlugin(path);
    // Read no further than our own mark and its end.
    return std::strncmp(mark, WB_BUILD_MARK, sizeof WB_BUILD_MARK) == 0;
}

}  // namespace

QString PluginBuildMark()
{
    return QString::fromUtf8(WB_BUILD_MARK);
}

QString PluginLibraryPath(const QString& library)
{
    QString name = NormalizePath(library);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        name.chop(4);
    const QString file = QStringLiteral("lib") + name + QStringLiteral(".so");
    return QFileInfo(QDir(ProgramDir()), file).absoluteFilePath();
}

bool CallPlugin(const QString& library, CodeNamePair* item, PluginCompletion done)
{
    const QString path = PluginLibraryPath(library);
    void* handle = OpenLibrary(path);
    if (!handle) {
        Runtime::instance().message(kPluginLoadFailedMessage + path, MB_ICONINFORMATION);
        return false;
    }
    // The library stays loaded, also when it is not called: its load-time
    // code has already run and may have registered code of its own. One
    // built from other sources would read our objects by another layout.
    const auto entry = reinterpret_cast<PluginEntry>(FindSymbol(handle, WB_PLUGIN_ENTRY_NAME));
    if (!entry || !buildMarkAccepted(handle, path)) {
        Runtime::instance().message(kPluginDamagedMessage + path, MB_ICONINFORMATION);
        return false;
    }

    // The plug-in borrows the host's variables for the call; whatever it does
    // to them, the session goes on with the connection and user it had.
    const ConnectionObject connection = gConnection;
    const CurrentUserRecord user = gCurrentUser;
    entry(&gConnection, done, &gCurrentUser, item);
    gConnection = connection;
    gCurrentUser = user;
    return true;
}

void LaunchPlugin(const QString& library, const QString& permissionCode, const QString& logLine,
                  CodeNamePair* item)
{
    if (!permissionCode.isEmpty() && !CheckPermission(permissionCode))
        return;
    if (!logLine.isEmpty())
        WriteSystemLog(logLine);
    CallPlugin(library, item);
}

void LockProgram()
{
    // A user must never walk away believing the desk is locked.
    const QString path = PluginLibraryPath(QStringLiteral("\\Brakin.dll"));
    void* handle = OpenLibrary(path);
    const auto lock =
        handle ? reinterpret_cast<ScreenLockEntry>(FindSymbol(handle, WB_SCREEN_LOCK_ENTRY_NAME)) : nullptr;
    if (!lock) {
        Runtime::instance().message(kScreenLockMissingMessage + path, MB_ICONWARNING);
        return;
    }
    lock();
}
