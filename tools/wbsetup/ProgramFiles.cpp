/*
 * Copies a program directory's report templates and delivered plug-in libraries from a source
 * folder, adding a line to the notes for each file that is absent, kept though it differs, or
 * unreadable or unwritable. InstallProgramFiles first decides whether the two folders are one,
 * then handles the Reports folder and then each entry of kDeliveredPlugins. Each copy goes through
 * installFile with a size limit and a replace flag: false for templates, true for plug-ins.
 */
#include "tools/wbsetup/ProgramFiles.h"

#include "core/PluginHost.h"
#include "platform/report/Report.h"
#include "platform/text/FileReader.h"
#include "platform/text/FileWriter.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool sameFolder(const QString& a, const QString& b)
{
    // A path that does not exist has an empty canonical path, so a missing folder never counts as
    // the same folder and copying is attempted.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies one file whole; a file already at the target is replaced only when
// replace is true and its bytes differ, and otherwise kept (named when it
// differs). False when it could not be read or written.
bool installFile(const QString& source, const QString& target, qint64 maxBytes, bool replace, QStringList* notes)
{
    QByteArray bytes;
    QString error;
    if (ReadFileWithin(source, maxBytes, &bytes, &error, FileKind::RegularOnly) != FileReadResult::Read) {
        *notes << QStringLiteral("%1 could not be read: %2").arg(source, error);
        return false;
    }
    const QFileInfo present(target);
    // isSymLink also catches a dangling link, whose exists() is false.
    if (present.exists() || present.isSymLink()) {
        QByteArray old;
        // A target that cannot be read, for example one over maxBytes or not a regular file,
        // counts as differing.
        const bool same = ReadFileWithin(target, maxBytes, &old, nullptr, FileKind::RegularOnly) == FileReadResult::Read
                          && old == bytes;
        if (same)
            return true;
        if (!replace) {
            *notes << QStringLiteral("%1 differs from %2 and is kept; remove it to install the shipped one")
                          .arg(target, source);
            return true;
        }
    }
    if (!WriteFileWhole(target, bytes, &error)) {
        *notes << QStringLiteral("%1 could not be written: %2").arg(target, error);
        return false;
    }
    // The source's permissions are carried over, so a library keeps its mode bits.
    QFile::setPermissions(target, QFileInfo(source).permissions());
    return true;
}

}  // namespace

bool InstallProgramFiles(const QString& from, const QString& to, QStringList* notes)
{
    // When copy is false, missing files are still noted but nothing is written.
    const bool copy = !sameFolder(from, to);
    bool ok = true;

    const QDir reports(QDir(from).filePath(QStringLiteral("Reports")));
    if (!reports.exists()) {
        *notes << QStringLiteral("%1 is missing: the program directory gets no report templates, and the windows "
                                 "that print with one (库存状况, 折旧, the asset cards and vouchers) cannot")
                      .arg(reports.path());
    } else if (copy) {
        const QString targetFolder = QDir(to).filePath(QStringLiteral("Reports"));
        if (!QDir().mkpath(targetFolder)) {
            *notes << QStringLiteral("the folder %1 could not be made").arg(targetFolder);
            ok = false;
        } else {
            // installFile is called before `&& ok`, so every template is tried even after an
            // earlier failure.
            for (const QFileInfo& file : reports.entryInfoList(QDir::Files, QDir::Name))
                ok = installFile(file.filePath(), QDir(targetFolder).filePath(file.fileName()), kReportMaxTemplateBytes,
                                 false, notes)
                     && ok;
        }
    }

    for (const DeliveredPlugin& plugin : kDeliveredPlugins) {
        const QString file = QString::fromUtf8(plugin.file);
        const QString source = QDir(from).filePath(file);
        if (!QFileInfo::exists(source)) {
            *notes << QStringLiteral("%1 is missing: the detail report %2 says \"加载程序模块失败\" until the "
                                     "library is in the program directory")
                          .arg(source, QString::fromUtf8(plugin.report));
        } else if (copy) {
            // Unlike templates, a plug-in that differs is replaced.
            ok = installFile(source, QDir(to).filePath(file), kPluginLibraryMaxBytes, true, notes) && ok;
        }
    }
    return ok;
}
