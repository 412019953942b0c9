#include "core/ClientConfig.h"

#include "core/TextHelpers.h"
#include "platform/text/DesCipher.h"
#include "platform/text/Gbk.h"
#include "platform/text/Paths.h"
#include "platform/text/XmlFile.h"
#include "platform/runtime/WindowRuntime.h"

#include <QDomDocument>
#include <QFile>

namespace {
const QString kSeparator = QStringLiteral("$A^$");
const char kBuiltInClientKey[] = "Wb#Key88";
const int kBuiltInScriptKey = 0x5A;
XmlFileSaver gLoadFileSaver;
const int kBuiltInLoginPictureKey = 0x36;

// A one-byte key setting: the variable's number (decimal, or 0x hex), else
// the built-in value.
int byteKeySetting(const char* variable, int builtIn)
{
    bool ok = false;
    const int key = qEnvironmentVariable(variable).toInt(&ok, 0);
    return ok ? (key & 0xFF) : builtIn;
}

}  // namespace

QByteArray ClientFileKey()
{
    const QByteArray key = qgetenv("WAREBOOK_CLIENT_KEY");
    return key.isEmpty() ? QByteArray(kBuiltInClientKey) : key;
}

int ScriptKey()
{
    return byteKeySetting("WAREBOOK_SCRIPT_KEY", kBuiltInScriptKey);
}

int LoginPictureKey()
{
    return byteKeySetting("WAREBOOK_LOGIN_PICTURE_KEY", kBuiltInLoginPictureKey);
}

bool DecodeClientConfig(const QByteArray& bytes, ClientConfigRecord* config)
{
    const QByteArray plain = DesDecipherBlock(bytes, ClientFileKey());
    if (plain.isEmpty())
        return false;
    const QStringList parts = GbkToString(plain).split(kSeparator);
    if (parts.size() != 4)
        return false;
    config->Server = parts[0];
    config->LoginName = parts[1];
    config->Password = parts[2];
    config->DatabaseName = parts[3];
    return true;
}

QByteArray EncodeClientConfig(const ClientConfigRecord& config)
{
    const QString text = QStringList{config.Server, config.LoginName, config.Password, config.DatabaseName}.join(kSeparator);
    return DesEncipherBlock(StringToGbk(text), ClientFileKey());
}

void LoadClientConfig()
{
    QFile file(ProgramPath(QStringLiteral("\\Client.dat")));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    ClientConfigRecord config;
    if (DecodeClientConfig(bytes, &config))
        gClientConfig = config;
}

QString BuildConnectionString(const ClientConfigRecord& config)
{
    const QString server = config.Server;
    const bool local = server == QLatin1String(".") || server.isEmpty() ||
                       server.compare(QLatin1String("(LOCAL)"), Qt::CaseInsensitive) == 0;
    // Each placeholder is filled once, from the template, so a value that
    // happens to hold another placeholder's text stays as it is.
    const QString fields[][2] = {
        {QStringLiteral("Provider=SQLOLEDB.1;Password="), ConnectionSettings::quoteValue(config.Password)},
        {QStringLiteral(";Persist Security Info=True;User ID="), ConnectionSettings::quoteValue(config.LoginName)},
        {QStringLiteral(";Initial Catalog="), ConnectionSettings::quoteValue(config.DatabaseName)},
        {QStringLiteral(";Data Source="), local ? QStringLiteral("127.0.0.1") : ConnectionSettings::quoteValue(server)},
        {QStringLiteral(";Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
                        "Use Encryption for Data=False;Tag with column collation when possible=False"),
         local ? QStringLiteral(";Integrated Security=SSPI") : QString()},
    };
    QString s;
    for (const auto& f : fields)
        s += f[0] + f[1];
    return s;
}

QString BuildConnectionString()
{
    return BuildConnectionString(gClientConfig);
}

QString EncodeUpdateScript(const QString& sql)
{
    return EncodeBase64(XorBytes(ScriptKey(), StringToGbk(sql)));
}

void SetLoadFileSaver(XmlFileSaver saver)
{
    gLoadFileSaver = std::move(saver);
}

void RunUpdateScripts()
{
    Runtime& rt = Runtime::instance();
    const QString path = ProgramPath(QStringLiteral("\\Load.dat"));
    QDomDocument doc;
    if (!LoadXmlFile(path, doc))
        return;
    QDomElement root = doc.documentElement();
    const int count = root.childNodes().count();
    for (int i = 0; i < count; ++i) {
        QDomNode first = root.firstChild();
        if (first.isNull())
            break;
        const QString encoded = first.toElement().text();
        root.removeChild(first);
        // Taken out before it runs: a failing script is dropped like the
        // others, so none can run twice.
        const QString sql = GbkToString(XorBytes(ScriptKey(), DecodeBase64(encoded)));
        // A script runs whole or not at all.
        bool ok = gConnection.beginTrans();
        if (ok) {
            if (RunSqlScript(gConnection, sql, true))
                ok = gConnection.commitTrans();
            else
                gConnection.rollbackTrans();
        }
        // Spoken only now: the transaction has ended either way.
        if (!ok)
            rt.message(kUpdateScriptFailedMessage + gConnection.firstErrorText(), MB_ICONWARNING);
    }
    const bool saved = gLoadFileSaver ? gLoadFileSaver(path, doc) : SaveXmlFile(path, doc);
    if (!saved)
        rt.message(kLoadFileNotSavedMessage, MB_ICONWARNING);
}
