/*
 * Asks the desktop to take a wallpaper in two separate ways, each reporting Set, Refused or NoWay.
 * throughPortal listens for the portal's Response signal before it makes the SetWallpaperURI call.
 * It then waits in a local event loop for the answer, up to a two-minute limit. throughGsettings
 * runs only on desktops that readsGnomeBackground accepts. It writes the setting and reads it back
 * through separate gsettings processes, and success means the value read back matches the one
 * written.
 */
#include "platform/DesktopWallpaper.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>

#include <optional>

namespace platform::wallpaper {

namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
// The portal may show the user a question first: time to answer it.
constexpr int kPortalAnswerMs = 120000;
// The limit for the method call itself, separate from the user's time to answer.
constexpr int kCallMs = 5000;
constexpr int kGsettingsMs = 5000;
constexpr char kSchema[] = "org.gnome.desktop.background";

}  // namespace

// Receives the portal's answer to one request.
class PortalAnswer final : public QObject {
    Q_OBJECT
public:
    // Stays empty until a Response arrives; an empty code ends as Refused.
    std::optional<uint> code;

public Q_SLOTS:
    void onResponse(uint response, const QVariantMap&)
    {
        code = response;
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();
};

Outcome throughPortal(const std::string& uri)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Outcome::NoWay;
    // The answer comes as a signal on a request object whose path the caller can know
    // beforehand; listening first, the answer cannot pass unheard.
    const QString token = QStringLiteral("quorvane%1").arg(QRandomGenerator::global()->generate());
    // The bus's unique name without its leading colon and with dots as underscores: ":1.42"
    // becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // The request path is built from the sender and the token, so it can be known before the call
    // is made.
    const QString expected = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    PortalAnswer answer;
    const auto listen = [&](const QString& path) {
        bus.connect(QString::fromLatin1(kPortalService), path, QString::fromLatin1(kRequestInterface),
                    QStringLiteral("Response"), &answer, SLOT(onResponse(uint, QVariantMap)));
    };
    const auto stopListening = [&](const QString& path) {
        bus.disconnect(QString::fromLatin1(kPortalService), path, QString::fromLatin1(kRequestInterface),
                       QStringLiteral("Response"), &answer, SLOT(onResponse(uint, QVariantMap)));
    };
    // Listening starts before the call so that a quick Response is not missed.
    listen(expected);

    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService),
                                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Wallpaper"),
                                                       QStringLiteral("SetWallpaperURI"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("show-preview"), false);
    options.insert(QStringLiteral("set-on"), QStringLiteral("background"));
    // The first argument is an empty parent-window identifier, and the options ask for no preview
    // and for the background only.
    call << QString() << QString::fromStdString(uri) << options;
    // Blocks for at most kCallMs; an error reply or a timeout means NoWay.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        stopListening(expected);
        return Outcome::NoWay;  // no portal, or none that sets wallpapers
    }
    // An older portal names a request of its own.
    QString handle = expected;
    if (!reply.arguments().isEmpty()) {
        // The reply's object path names the request actually made; when it differs, that path is
        // listened on as well.
        const QString given = reply.arguments().constFirst().value<QDBusObjectPath>().path();
        if (!given.isEmpty() && given != expected) {
            handle = given;
            listen(handle);
        }
    }
    // Waits only when no answer has come yet.
    if (!answer.code) {
        QEventLoop loop;
        QObject::connect(&answer, &PortalAnswer::answered, &loop, &QEventLoop::quit);
        // When the timer ends the loop first, code stays empty.
        QTimer::singleShot(kPortalAnswerMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Both subscriptions end here, because answer is about to go out of scope.
    stopListening(expected);
    if (handle != expected)
        stopListening(handle);
    // Only response 0, the portal's success, counts as Set; any other code, or none at all, counts
    // as Refused.
    return answer.code == 0u ? Outcome::Set : Outcome::Refused;
}

namespace {

// Runs gsettings with the arguments; its standard output, or nothing when it failed.
std::optional<QString> gsettings(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Standard input is the null device, so a gsettings waiting for input reads end-of-file.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A timeout, a crash or a non-zero exit all count as failure.
    if (!process.waitForFinished(kGsettingsMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

bool readsGnomeBackground(const std::string& currentDesktop)
{
    // "ubuntu:GNOME" splits into "ubuntu" and "GNOME"; empty parts from "::" are dropped.
    const QStringList names = QString::fromStdString(currentDesktop).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Unity"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Outcome throughGsettings(const std::string& uri)
{
    // Only GNOME and Unity desktops are written to; any other desktop gets NoWay without gsettings
    // being run.
    if (!readsGnomeBackground(qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString()))
        return Outcome::NoWay;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty())
        return Outcome::NoWay;
    const QString value = QString::fromStdString(uri);
    const QString schema = QString::fromLatin1(kSchema);
    // The dark desktop's picture only where the schema has one.
    if (!gsettings(program, {QStringLiteral("set"), schema, QStringLiteral("picture-uri"), value}))
        return Outcome::Refused;
    // Its result is ignored: a schema without picture-uri-dark fails here, and that does not
    // decide the outcome.
    gsettings(program, {QStringLiteral("set"), schema, QStringLiteral("picture-uri-dark"), value});
    // A second gsettings reads what the desktop's store holds now: the value, quoted.
    const std::optional<QString> stored = gsettings(program, {QStringLiteral("get"), schema, QStringLiteral("picture-uri")});
    if (!stored)
        return Outcome::Refused;
    QString text = *stored;
    if (text.size() >= 2 && text.front() == QLatin1Char('\'') && text.back() == QLatin1Char('\''))
        text = text.mid(1, text.size() - 2);
    return text == value ? Outcome::Set : Outcome::Refused;
}

}  // namespace platform::wallpaper

#include "DesktopWallpaper.moc"
