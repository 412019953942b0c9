#include "core/PluginHost.h"

#include "core/BuildMark.h"
#include "core/DataAccess.h"
#include "platform/text/FileReader.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"
#include "platform/runtime/WindowRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads size bytes at offset; false when the file ends before.
bool readAt(QFile& file, quint64 offset, void* to, qint64 size)
{
    return offset <= quint64(file.size()) && file.seek(qint64(offset)) && file.read(static_cast<char*>(to), size) == size;
}

// A range of the file [offset, offset + count * each) that lies within its
// size (without overflowing on the way).
bool withinFile(quint64 fileSize, quint64 offset, quint64 count, quint64 each)
{
    if (each != 0 && count > (fileSize / each))
        return false;
    return offset <= fileSize && count * each <= fileSize - offset;
}

// The machine this program's own code was built for: the e_machine of its
// ELF header as it is loaded. EM_NONE when that cannot be read (then the
// loader alone judges a library's machine).
ElfW(Half) ownMachine()
{
    static const ElfW(Half) machine = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(&ownMachine), &info) == 0 || !info.dli_fbase)
            return ElfW(Half)(EM_NONE);
        const auto* own = static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
        return std::memcmp(own->e_ident, ELFMAG, SELFMAG) == 0 ? own->e_machine : ElfW(Half)(EM_NONE);
    }();
    return machine;
}

// True when the dynamic segment s (within the file) marks a program, not a
// library: a position-independent executable (DF_1_PIE), which the
// system's loader refuses to load beside the program. Only its first
// entries are read: a real one holds some dozens.
bool marksExecutable(QFile& file, const ElfW(Phdr)& s)
{
    using Dynamic = ElfW(Dyn);
    constexpr quint64 kMostEntries = 4096;
    const quint64 entries = std::min<quint64>(s.p_filesz / sizeof(Dynamic), kMostEntries);
    std::vector<Dynamic> dynamic(entries);
    if (entries == 0 || !readAt(file, s.p_offset, dynamic.data(), qint64(entries * sizeof(Dynamic))))
        return false;
    for (const Dynamic& d : dynamic) {
        if (d.d_tag == DT_NULL)
            break;
        if (d.d_tag == DT_FLAGS_1 && (d.d_un.d_val & DF_1_PIE) != 0)
            return true;
    }
    return false;
}

// Why the library file open on fd, of size bytes, cannot be handed to the
// loader, in the user's words; empty when it may be. The loader maps the
// file's segments by their program headers; a part of them beyond the
// file's end is only found when it is touched, as a bus error in the middle
// of loading. So every header and every segment's bytes must be within the
// file before it is handed over. The descriptor stays open.
QString elfFault(int fd, quint64 size)
{
    using Header = ElfW(Ehdr);
    using Segment = ElfW(Phdr);
    using Section = ElfW(Shdr);
    const QString sectionsCut = QStringLiteral("文件不完整（节头表超出文件末尾）");
    const QString segmentsCut = QStringLiteral("文件不完整（程序头超出文件末尾）");
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return QStringLiteral("文件无法读取");
    Header h{};
    if (!readAt(file, 0, &h, sizeof h) || std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0)
        return QStringLiteral("不是程序模块");
    // A library of another machine (its word size, byte order or
    // processor), and a program (ET_EXEC, or a position-independent one
    // below) in a library's place: the loader would refuse it in words of
    // a library or routine missing.
    const QString notOwn = QStringLiteral("不是本机的程序模块");
    const unsigned char ownClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    const unsigned char ownData = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;
    if (h.e_ident[EI_CLASS] != ownClass || h.e_ident[EI_DATA] != ownData || h.e_type != ET_DYN
        || (ownMachine() != EM_NONE && h.e_machine != ownMachine()))
        return notOwn;
    if (h.e_phentsize != sizeof(Segment) || h.e_phnum == 0)
        return QStringLiteral("程序模块已损坏（没有程序头）");

    // Very many sections or segments put their count in the first section
    // header.
    quint64 sections = h.e_shnum;
    quint64 segments = h.e_phnum;
    if (h.e_shoff != 0) {
        if (h.e_shentsize != sizeof(Section))
            return QStringLiteral("程序模块已损坏（节头无效）");
        if (sections == 0 || segments == PN_XNUM) {
            Section first{};
            if (!readAt(file, h.e_shoff, &first, sizeof first))
                return sectionsCut;
            if (sections == 0)
                sections = first.sh_size;
            if (segments == PN_XNUM)
                segments = first.sh_info;
        }
        if (!withinFile(size, h.e_shoff, sections, sizeof(Section)))
            return sectionsCut;
    }
    if (!withinFile(size, h.e_phoff, segments, sizeof(Segment)))
        return segmentsCut;
    bool executable = false;
    for (quint64 i = 0; i < segments; ++i) {
        Segment s{};
        if (!readAt(file, h.e_phoff + i * sizeof(Segment), &s, sizeof s))
            return segmentsCut;
        if (!withinFile(size, s.p_offset, s.p_filesz, 1))
            return QStringLiteral("文件不完整（第 %1 段需要 %2，文件只有 %3）")
                .arg(QString::number(i), SizeText(qint64(quint64(s.p_offset) + quint64(s.p_filesz)), SizeUnit::Bytes),
                     SizeText(qint64(size), SizeUnit::Bytes));
        executable = executable || (s.p_type == PT_DYNAMIC && marksExecutable(file, s));
    }
    return executable ? notOwn : QString();
}

// A library file opened for loading (OpenRegularFileWithin: a regular file
// within kPluginLibraryMaxBytes, never waited on) and checked whole; fd is
// -1 when it may not be loaded, with why in fault and the reader's kind of
// refusal in read.
struct CheckedLibrary {
    FileDescriptor fd;
    FileReadResult read = FileReadResult::Unreadable;
    QString fault;

    explicit CheckedLibrary(const QString& path)
    {
        qint64 size = 0;
        int opened = -1;
        read = OpenRegularFileWithin(path, kPluginLibraryMaxBytes, &opened, &size, &fault);
        fd.reset(opened);
        if (read != FileReadResult::Read)
            return;
        fault = elfFault(fd.get(), quint64(size));
        if (!fault.isEmpty())
            fd.reset();
    }
};

}  // namespace

QString SharedLibraryFault(const QString& path)
{
    return CheckedLibrary(path).fault;
}

namespace {

// The libraries loaded here, each with the file it was loaded from (its
// device and inode) and the descriptor it was loaded through. The loader
// knows a library by that descriptor's name, "/proc/self/fd/N", and would
// take a later library opened under the same number for it: so the
// descriptor stays open as long as the library stays loaded, for good.
struct LoadedLibrary {
    dev_t device;
    ino_t inode;
    int fd;
    void* handle;
};
QMutex gLoadedLock;
std::vector<LoadedLibrary> gLoaded;

// The test's routine between a library's check and its loading.
PathHook gLoadHook;

// Opens the library at an absolute path; null when it is missing, not
// whole or does not load. The loader is handed the very file that was
// checked, through its open descriptor: a file put at the path meanwhile
// is not the one loaded. A file loaded before is not loaded again.
// Symbols are bound at once, so a library with unresolved references fails
// here and not in the middle of the call.
// Why it was refused goes to *why, in the user's words: the file's fault
// (no regular file, past its limit, no library of this machine, not whole,
// unreadable) or the loader's refusal. A missing file gives none: its path
// says it.
void* OpenLibrary(const QString& path, QString* why = nullptr)
{
    const QByteArray file = QFile::encodeName(path);
    CheckedLibrary checked(path);
    struct stat st {};
    if (checked.fd.get() >= 0 && ::fstat(checked.fd.get(), &st) != 0)
        checked.fault = FileErrorReason(errno);
    if (!checked.fault.isEmpty()) {
        qWarning("library %s not loaded: %s", file.constData(), qUtf8Printable(checked.fault));
        if (why && !NothingAtPath(path))
            *why = checked.fault;
        return nullptr;
    }
    gLoadHook.run(path);
    QMutexLocker lock(&gLoadedLock);
    for (const LoadedLibrary& loaded : gLoaded)
        if (loaded.device == st.st_dev && loaded.inode == st.st_ino)
            return loaded.handle;
    const QByteArray descriptor = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(checked.fd.get());
    void* handle = dlopen(descriptor.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The loader's own words name the library or symbol it missed.
        qWarning("library %s not loaded: %s", file.constData(), dlerror());
        if (why)
            *why = kPluginNotLoadableReason;
        return nullptr;
    }
    gLoaded.push_back({st.st_dev, st.st_ino, checked.fd.release(), handle});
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

// Why the library may not be handed the host's objects, in the user's
// words; empty when it may: its build mark is the program's, or it is an
// installation's library without a mark.
QString buildMarkFault(void* handle, const QString& path)
{
    const auto* mark = static_cast<const char*>(FindSymbol(handle, WB_PLUGIN_BUILD_MARK_NAME));
    if (!mark)
        return isDeliveredPlugin(path) ? kPluginUnmarkedReason : QString();
    // Read no further than our own mark and its end.
    return std::strncmp(mark, WB_BUILD_MARK, sizeof WB_BUILD_MARK) == 0 ? QString() : kPluginOtherBuildReason;
}

}  // namespace

void SetPluginLoadHook(PluginLoadHook hook)
{
    gLoadHook.set(std::move(hook));
}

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
    QString why;
    void* handle = OpenLibrary(path, &why);
    if (!handle) {
        const QString reason = why.isEmpty() ? QString() : QStringLiteral("\r\n") + why;
        Runtime::instance().message(kPluginLoadFailedMessage + path + reason, MB_ICONINFORMATION);
        return false;
    }
    // The library stays loaded, also when it is not called: its load-time
    // code has already run and may have registered code of its own. One
    // built from other sources would read our objects by another layout.
    const auto entry = reinterpret_cast<PluginEntry>(FindSymbol(handle, WB_PLUGIN_ENTRY_NAME));
    if (!entry) {
        Runtime::instance().message(kPluginDamagedMessage + path + QStringLiteral("\r\n") + kPluginWithoutEntryReason,
                                    MB_ICONINFORMATION);
        return false;
    }
    if (const QString fault = buildMarkFault(handle, path); !fault.isEmpty()) {
        Runtime::instance().message(kPluginLoadFailedMessage + path + QStringLiteral("\r\n") + fault,
                                    MB_ICONINFORMATION);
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
