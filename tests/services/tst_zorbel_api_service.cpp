/*
 * Tests ZorbelApiService and the api helpers it uses. The pure helpers (HMAC signature, signed
 * header list, host check, body decoding and JSON-to-record mapping) are called directly. The
 * request tests go through the real network path against one scripted HTTPS server that
 * initTestCase starts. Each of those tests scripts an answer per path with setScenario, fires a
 * request through start or fetch, waits for exactly one callback and then compares the flattened
 * Outcome text and the server's request log. describe joins each record into one '|'-separated
 * line, so a whole result compares as a single string.
 */
#include "services/zorbel_api_protocol.h"
#include "services/zorbel_api_service.h"
#include "support/fakes.h"
#include "support/time_scale.h"
#include "support/zorbel_stand_in.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace zorbel;
using testing::ZorbelStandIn;

namespace {

// Picks which of the two service calls start makes. It is registered as a metatype further down so
// that data rows can carry it.
enum class Endpoint { dashboard, version };

// Result slot filled by reference from the service callbacks. Its owner must stay alive until a
// callback runs or the request's context is destroyed.
struct Outcome {
    // Set by both the success and the failure callback, so a wait loop can stop on either.
    bool done = false;
    // Only the success callbacks set this; a failure leaves the default false.
    bool ok = false;
    QString text; // the records, one line each, or the error text
};

// Joins the seven item fields in declared order with '|', converting id with QString::number.
// Empty fields leave adjacent separators, so an item with only defaults reads "0||||Ver
// más||anuncio".
QString describe(const ZorbelDashboardItem& item) {
    return QStringList{QString::number(item.id), item.title,     item.description, item.imageUrl,
                       item.buttonText,          item.buttonUrl, item.type}
        .join(QLatin1Char('|'));
}

// Writes mandatory as the literal "true" or "false" so rows can spell it out; an empty object
// therefore reads "|0|false|".
QString describe(const ZorbelVersionInfo& info) {
    return QStringList{info.version, QString::number(info.build),
                       info.mandatory ? QStringLiteral("true") : QStringLiteral("false"),
                       info.downloadUrl}
        .join(QLatin1Char('|'));
}

// Starts one request; the outcome fills in once a callback has run.
void start(Endpoint endpoint, QObject* context, Outcome& out) {
    // Shared by both endpoints. It leaves ok at its default false, and it captures out by
    // reference, which is why out must outlive the request or its context.
    auto fail = [&out](const QString& text) {
        out.done = true;
        out.text = text;
    };
    if (endpoint == Endpoint::dashboard) {
        ZorbelApiService::fetchDashboardContent(
            context,
            [&out](const QList<ZorbelDashboardItem>& items) {
                // An empty list yields an empty string with done and ok both true; the "no items"
                // and "items an object" rows rely on this.
                QStringList lines;
                for (const ZorbelDashboardItem& item : items)
                    lines << describe(item);
                // Assigns all three fields at once, so any text left from an earlier run is
                // replaced.
                out = {true, true, lines.join(QLatin1Char('\n'))};
            },
            fail);
    } else {
        ZorbelApiService::fetchLatestVersion(
            context,
            [&out](const ZorbelVersionInfo& info) {
                // The version endpoint always delivers a single record, so its text is one
                // describe line.
                out = {true, true, describe(info)};
            },
            fail);
    }
}

// context and out are both local. Destroying context on return keeps a callback that arrives after
// the wait from writing into the dead out, which is the behaviour noCallbackOnceContextIsGone
// checks.
Outcome fetch(Endpoint endpoint) {
    QObject context;
    Outcome out;
    start(endpoint, &context, out);
    (void)QTest::qWaitFor([&out] { return out.done; },
                          zorbel::testing::scaledMs(60000)); // callers check out.done
    return out;
}

// Builds one scenario entry for the scripted server: HTTP status, Content-Type header, body text
// and the encoding used to send it. Rows that carry ISO-8859-1 text or PNG bytes pass "latin-1";
// all others use the utf-8 default.
QJsonObject answer(int status, const QString& contentType, const QString& body,
                   const QString& encoding = QStringLiteral("utf-8")) {
    return QJsonObject{
        {"status", status}, {"content_type", contentType}, {"body", body}, {"encoding", encoding}};
}

// Gives the path key for setScenario, so the scripted answer sits where the service will send that
// endpoint's request.
QString pathOf(Endpoint endpoint) {
    return endpoint == Endpoint::dashboard ? ZorbelApiService::dashboardPath
                                           : ZorbelApiService::versionPath;
}

// Content type used by most scripted answers. The decoding rules treat it as UTF-8 unless a
// charset says otherwise.
const QString json = QStringLiteral("application/json");

} // namespace

// Lets QTest::addColumn<Endpoint> and QFETCH store the enum in data rows.
Q_DECLARE_METATYPE(Endpoint)

class ZorbelApiServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void signatureMatchesOpenssl();
    void headersComeFromOneClockReading();
    void hostCheck_data();
    void hostCheck();
    void configFromPreferencesAndDisplayName();
    void bodyDecoding_data();
    void bodyDecoding();
    void dashboardItemFromJson_data();
    void dashboardItemFromJson();
    void versionFromJson_data();
    void versionFromJson();

    void answers_data();
    void answers();
    void standInChecksHeadersAndSignature();
    void transportFailures_data();
    void transportFailures();
    void unconfiguredFailsAtOnceAndSendsNothing_data();
    void unconfiguredFailsAtOnceAndSendsNothing();
    void noCallbackOnceContextIsGone();
    void pictures_data();
    void pictures();

private:
    // One server process serves the whole run. Scenarios are replaced per test, but the request
    // log keeps growing, so tests count the entries made since a size they read beforehand.
    std::unique_ptr<ZorbelStandIn> standIn_;
    // Filled in pictures_data and read in pictures for the /b.png path, so it relies on QtTest
    // running each data function before its test function.
    QJsonObject picturesServed_; // a small PNG, served without the signature
};

// Stops the whole run if the server could not be launched; an empty startError means it is up.
void ZorbelApiServiceTest::initTestCase() {
    standIn_ = std::make_unique<ZorbelStandIn>(
        QStringLiteral(ZORBEL_SOURCE_DIR "/tests/support/zorbel_stand_in.py"));
    QVERIFY2(standIn_->startError().isEmpty(), qPrintable(standIn_->startError()));
}

// Runs before every test function, so a test that installs a wrong secret, a bad host or cleared
// certificates cannot affect the next one. The backend is reset before the config is set.
void ZorbelApiServiceTest::init() {
    ZorbelApiService::setBackend(nullptr);
    ZorbelApiService::setConfig(standIn_->config());
}

// Checks api::signature against the openssl command-line tool, which must be on the PATH. The key
// is the secret and the message is the app name, '|' and the seconds in decimal, tried at zero and
// at two larger values.
void ZorbelApiServiceTest::signatureMatchesOpenssl() {
    const QByteArray secret = ZorbelStandIn::makeSecret();
    QCOMPARE(secret.size(), 41);
    for (const qint64 seconds : {qint64(0), qint64(1700000000), qint64(4102444800)}) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-hmac"),
                       QString::fromLatin1(secret)});
        // Must match the message the service signs byte for byte; closing the write channel ends
        // openssl's input.
        openssl.write("zorbel-tools|" + QByteArray::number(seconds));
        openssl.closeWriteChannel();
        QVERIFY(openssl.waitForFinished());
        // "SHA2-256(stdin)= <hex>"
        const QByteArray expected = openssl.readAllStandardOutput().trimmed().split(' ').last();
        QCOMPARE(expected.size(), 64);
        QCOMPARE(api::signature(secret, seconds), expected);
    }
}

// secureHeaders takes the time as an argument instead of reading the clock, so the timestamp
// header and the signature always derive from the same second. The four fields come in a fixed
// order: Accept, app name, timestamp, signature.
void ZorbelApiServiceTest::headersComeFromOneClockReading() {
    const QByteArray secret = ZorbelStandIn::makeSecret();
    const QList<api::HeaderField> first = api::secureHeaders(secret, 1700000000);
    QCOMPARE(first.size(), 4);
    QCOMPARE(first[0].name, "Accept");
    QCOMPARE(first[0].value, "application/json");
    QCOMPARE(first[1].name, "X-Zorbel-App");
    QCOMPARE(first[1].value, "zorbel-tools");
    QCOMPARE(first[2].name, "X-Zorbel-Timestamp");
    QCOMPARE(first[2].value, "1700000000");
    QCOMPARE(first[3].name, "X-Zorbel-Signature");
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                .match(QString::fromLatin1(first[3].value))
                .hasMatch());

    // Two requests in the same second carry the same time stamp and signature.
    const QList<api::HeaderField> again = api::secureHeaders(secret, 1700000000);
    QCOMPARE(again[2].value, first[2].value);
    QCOMPARE(again[3].value, first[3].value);
    // One second later gives a different signature, which shows the timestamp is part of the
    // signed message.
    QVERIFY(api::secureHeaders(secret, 1700000001)[3].value != first[3].value);
}

// A host is an authority only: a name, an IPv4 address or a bracketed IPv6 address, with an
// optional port from 1 to 65535. Any scheme, path, user info, query, fragment, whitespace,
// backslash or empty port makes it invalid. Surrounding space is rejected here even though
// fromPreferences trims it.
void ZorbelApiServiceTest::hostCheck_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("valid");
    QTest::newRow("name") << "api.example.com" << true;
    QTest::newRow("name and port") << "api.example.com:8443" << true;
    QTest::newRow("IPv4 and port") << "127.0.0.1:1" << true;
    QTest::newRow("IPv6 in brackets") << "[::1]:443" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("scheme") << "https://api.example.com" << false;
    QTest::newRow("path") << "api.example.com/api" << false;
    QTest::newRow("user info") << "user:pw@api.example.com" << false;
    QTest::newRow("query") << "api.example.com?x=1" << false;
    QTest::newRow("fragment") << "api.example.com#x" << false;
    QTest::newRow("inner space") << "api example.com" << false;
    QTest::newRow("surrounding space") << " api.example.com" << false;
    QTest::newRow("port 0") << "api.example.com:0" << false;
    QTest::newRow("port too large") << "api.example.com:65536" << false;
    QTest::newRow("empty port") << "api.example.com:" << false;
    QTest::newRow("backslash") << "api.example.com\\x" << false;
}

void ZorbelApiServiceTest::hostCheck() {
    QFETCH(QString, host);
    QFETCH(bool, valid);
    QCOMPARE(api::isValidHost(host), valid);
}

// An empty store gives an unconfigured config, and hostDisplayName then falls back to a fixed
// text. A stored host is trimmed, e.g. "  api.example.com:8443 " becomes "api.example.com:8443".
// The secret is kept as bytes, and the time limits default to 12000 and 15000 ms.
void ZorbelApiServiceTest::configFromPreferencesAndDisplayName() {
    testing::FakePreferencesStore store;
    ZorbelApiConfig empty = ZorbelApiConfig::fromPreferences(store);
    QVERIFY(!empty.isConfigured());
    ZorbelApiService::setConfig(empty);
    QCOMPARE(ZorbelApiService::hostDisplayName(), QStringLiteral("el servidor de Zorbel"));

    store.values.insert(QStringLiteral("api/host"), QStringLiteral("  api.example.com:8443 "));
    store.values.insert(QStringLiteral("api/secret"), QStringLiteral("s3cr3t"));
    const ZorbelApiConfig set = ZorbelApiConfig::fromPreferences(store);
    QCOMPARE(set.host, QStringLiteral("api.example.com:8443"));
    QCOMPARE(set.secret, QByteArray("s3cr3t"));
    QCOMPARE(set.dashboardTimeoutMs, 12000);
    QCOMPARE(set.versionTimeoutMs, 15000);
    ZorbelApiService::setConfig(set);
    QCOMPARE(ZorbelApiService::hostDisplayName(), QStringLiteral("api.example.com:8443"));

    // A host that fails isValidHost brings back the fallback display name even though a secret is
    // stored.
    store.values.insert(QStringLiteral("api/host"), QStringLiteral("https://api.example.com"));
    ZorbelApiService::setConfig(ZorbelApiConfig::fromPreferences(store));
    QCOMPARE(ZorbelApiService::hostDisplayName(), QStringLiteral("el servidor de Zorbel"));
}

// Rules covered by these rows: a JSON media type, matched case-insensitively, defaults to UTF-8
// and drops a UTF-8 byte order mark. An explicit charset, quoted or not, wins. Any other type, or
// none, defaults to ISO-8859-1. An unknown charset falls back to the default for the media type.
void ZorbelApiServiceTest::bodyDecoding_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    const QByteArray utf8 = QStringLiteral("año €").toUtf8();
    const QByteArray latin1 = QStringLiteral("año").toLatin1();
    QTest::newRow("json without charset is UTF-8")
        << QByteArray("application/json") << utf8 << QStringLiteral("año €");
    QTest::newRow("json media type in capitals")
        << QByteArray("Application/JSON") << utf8 << QStringLiteral("año €");
    QTest::newRow("json with UTF-8 byte order mark")
        << QByteArray("application/json") << QByteArray("\xEF\xBB\xBF") + utf8
        << QStringLiteral("año €");
    QTest::newRow("named charset")
        << QByteArray("application/json; charset=ISO-8859-1") << latin1 << QStringLiteral("año");
    QTest::newRow("quoted charset")
        << QByteArray("text/plain;charset=\"utf-8\"") << utf8 << QStringLiteral("año €");
    // In windows-1252 the byte 0x80 is the euro sign, so this row shows the named codec is used
    // and not ISO-8859-1 under another name.
    QTest::newRow("windows-1252") << QByteArray("application/json; charset=windows-1252")
                                  << QByteArray("\x80") << QStringLiteral("€");
    // Read as ISO-8859-1, each UTF-8 byte becomes one character, so "ñ" and "€" turn into two and
    // three characters. QString::fromLatin1 builds that same expected text.
    QTest::newRow("other type is ISO-8859-1")
        << QByteArray("text/html") << utf8 << QString::fromLatin1(utf8);
    QTest::newRow("no content type is ISO-8859-1")
        << QByteArray() << utf8 << QString::fromLatin1(utf8);
    QTest::newRow("unknown charset on json falls back to UTF-8")
        << QByteArray("application/json; charset=x-nada") << utf8 << QStringLiteral("año €");
    QTest::newRow("unknown charset elsewhere falls back to ISO-8859-1")
        << QByteArray("text/plain; charset=x-nada") << utf8 << QString::fromLatin1(utf8);
}

void ZorbelApiServiceTest::bodyDecoding() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(api::decodeBody(body, contentType), expected);
}

// Defaults are id 0, button text "Ver más" and type "anuncio". A JSON null counts as absent. id
// accepts an integer or integer text; a fraction, non-digit text or a boolean gives 0. An empty
// button_text is kept rather than defaulted. Texts are not trimmed. Scalars become text, e.g. 1e3
// gives "1000" and false gives "false", and an array becomes compact JSON.
void ZorbelApiServiceTest::dashboardItemFromJson_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>(
        "expected"); // id|title|description|imageUrl|buttonText|buttonUrl|type
    // JSON keys are snake_case (image_url, button_text, button_url) and map onto the camelCase
    // fields.
    QTest::newRow("all keys") << R"({"id": 7, "title": "T", "description": "D", "image_url": "I",
        "button_text": "B", "button_url": "U", "type": "aviso"})"
                              << "7|T|D|I|B|U|aviso";
    QTest::newRow("empty object") << "{}"
                                  << "0||||Ver más||anuncio";
    QTest::newRow("nulls take the defaults")
        << R"({"id": null, "title": null, "button_text": null, "type": null})"
        << "0||||Ver más||anuncio";
    QTest::newRow("id as text") << R"({"id": "12"})"
                                << "12||||Ver más||anuncio";
    QTest::newRow("id with a fraction") << R"({"id": 12.5})"
                                        << "0||||Ver más||anuncio";
    QTest::newRow("id not a number") << R"({"id": "12b"})"
                                     << "0||||Ver más||anuncio";
    QTest::newRow("id boolean") << R"({"id": true})"
                                << "0||||Ver más||anuncio";
    QTest::newRow("empty button text kept") << R"({"button_text": ""})"
                                            << "0||||||anuncio";
    QTest::newRow("texts untrimmed") << R"({"title": "  a ", "type": " aviso"})"
                                     << "0|  a |||Ver más|| aviso";
    QTest::newRow("numbers and booleans as text")
        << R"({"title": 12, "description": 12.5, "image_url": false, "button_url": 1e3})"
        << "0|12|12.5|false|Ver más|1000|anuncio";
    QTest::newRow("array as compact JSON") << R"({"title": [1, "a"]})"
                                           << "0|[1,\"a\"]|||Ver más||anuncio";
}

void ZorbelApiServiceTest::dashboardItemFromJson() {
    QFETCH(QString, object);
    QFETCH(QString, expected);
    const QJsonDocument document = QJsonDocument::fromJson(object.toUtf8());
    QVERIFY(document.isObject());
    QCOMPARE(describe(ZorbelDashboardItem::fromJson(document.object())), expected);
}

// Keys the record does not use are ignored. build follows the same integer rules as the item id.
// mandatory is true only for JSON true, so "true" and 1 both read as false. A numeric version such
// as 2.5 becomes the text "2.5".
void ZorbelApiServiceTest::versionFromJson_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected"); // version|build|mandatory|downloadUrl
    QTest::newRow("all keys and extras")
        << R"({"status": "ok", "product": "zorbel-tools", "name": "Zorbel Tools",
              "version": "1.0.7", "build": 12, "mandatory": true, "download_url": "https://d/x",
              "release_date": "2025-01-31", "release_notes": ["a", "b"]})"
        << "1.0.7|12|true|https://d/x";
    QTest::newRow("empty object") << "{}"
                                  << "|0|false|";
    QTest::newRow("build as text") << R"({"build": "12"})"
                                   << "|12|false|";
    QTest::newRow("build not a number") << R"({"build": "12b"})"
                                        << "|0|false|";
    QTest::newRow("build with a fraction") << R"({"build": 12.5})"
                                           << "|0|false|";
    QTest::newRow("mandatory as text") << R"({"mandatory": "true"})"
                                       << "|0|false|";
    QTest::newRow("mandatory as 1") << R"({"mandatory": 1})"
                                    << "|0|false|";
    QTest::newRow("nulls") << R"({"version": null, "build": null, "mandatory": null})"
                           << "|0|false|";
    QTest::newRow("version as number") << R"({"version": 2.5})"
                                       << "2.5|0|false|";
}

void ZorbelApiServiceTest::versionFromJson() {
    QFETCH(QString, object);
    QFETCH(QString, expected);
    const QJsonDocument document = QJsonDocument::fromJson(object.toUtf8());
    QVERIFY(document.isObject());
    QCOMPARE(describe(ZorbelVersionInfo::fromJson(document.object())), expected);
}

// Drives a scripted answer through the full request path. Success needs a JSON object whose status
// is exactly "ok", so "OK" fails. A failure reads "Exception: " plus the message, with a number
// such as 42 turned into text. A missing or null message gets a fixed text: one for a 200 answer,
// another for other statuses. Text that cannot be parsed surfaces Qt's JSON parser error string
// instead.
void ZorbelApiServiceTest::answers_data() {
    QTest::addColumn<Endpoint>("endpoint");
    QTest::addColumn<QJsonObject>("scripted");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    const auto dashboard = Endpoint::dashboard;
    const auto version = Endpoint::version;
    QTest::newRow("announcements") << dashboard << answer(200, json, R"({"status": "ok", "items": [
               {"id": 1, "title": "Hola", "description": "Primera", "image_url": "https://i/1.png",
                "button_text": "Abrir", "button_url": "https://z/1", "type": "producto"},
               {"id": "2", "title": "Adiós", "description": "Segunda"}]})")
                                   << true
                                   << "1|Hola|Primera|https://i/1.png|Abrir|https://z/1|producto\n"
                                      "2|Adiós|Segunda||Ver más||anuncio";
    // Items that are not objects are dropped, and so are objects whose title or description is
    // blank after trimming. "A" has only whitespace as description and "B" has none, so only the
    // "C" item survives.
    QTest::newRow("blank and non-object items dropped")
        << dashboard << answer(200, json, R"({"status": "ok", "items": [
               {"title": " ", "description": "x"}, 5, "texto", null, [],
               {"title": "A", "description": "\t\n"}, {"title": "B"}, {"title": "C",
               "description": "c"}]})")
        << true << "0|C|c||Ver más||anuncio";
    // A missing items key, or an items value that is not an array, still succeeds, with an empty
    // list.
    QTest::newRow("no items") << dashboard << answer(200, json, R"({"status": "ok"})") << true
                              << "";
    QTest::newRow("items an object")
        << dashboard << answer(200, json, R"({"status": "ok", "items": {}})") << true << "";
    QTest::newRow("version record")
        << version << answer(200, json, R"({"status": "ok", "version": "1.0.7", "build": "12",
               "mandatory": true, "download_url": "https://z/d", "release_notes": ["x"]})")
        << true << "1.0.7|12|true|https://z/d";

    QTest::newRow("status OK in capitals, with message")
        << version << answer(200, json, R"({"status": "OK", "message": "En mantenimiento"})")
        << false << "Exception: En mantenimiento";
    QTest::newRow("status OK in capitals, no message")
        << dashboard << answer(200, json, R"({"status": "OK"})") << false
        << "Exception: Servidor rechazó la solicitud.";
    QTest::newRow("status missing, message null")
        << version << answer(200, json, R"({"message": null})") << false
        << "Exception: Servidor rechazó la solicitud.";
    QTest::newRow("message as number")
        << version << answer(200, json, R"({"status": "error", "message": 42})") << false
        << "Exception: 42";
    // A 200 answer that parses but is not an object gets the invalid-response text, even when it
    // holds an object inside an array.
    QTest::newRow("200 with an array") << dashboard << answer(200, json, R"([{"status": "ok"}])")
                                       << false << "Exception: Respuesta inválida del servidor.";
    QTest::newRow("200 with a lone string") << version << answer(200, json, R"("ok")") << false
                                            << "Exception: Respuesta inválida del servidor.";
    QTest::newRow("200 not JSON") << dashboard << answer(200, json, "hola") << false
                                  << "illegal value";
    QTest::newRow("200 cut short")
        << version << answer(200, json, R"({"status": "ok",)") << false << "unterminated object";
    // The body is parsed as JSON whatever the status, so an HTML error page yields the parser's
    // "illegal value".
    QTest::newRow("404 HTML page")
        << version
        << answer(404, QStringLiteral("text/html"), "<html><body>Not Found</body></html>") << false
        << "illegal value";
    QTest::newRow("500 with message")
        << dashboard << answer(500, json, R"({"status": "error", "message": "Error interno"})")
        << false << "Exception: Error interno";
    QTest::newRow("500 without message") << version << answer(500, json, R"({"status": "error"})")
                                         << false << "Exception: Error desconocido";
    // With a non-2xx status, a body without an object message gets the generic fallback, not the
    // invalid-response text.
    QTest::newRow("503 with an array") << version << answer(503, json, R"(["message"])") << false
                                       << "Exception: Error desconocido";
    QTest::newRow("ISO-8859-1 by charset")
        << version
        << answer(200, QStringLiteral("application/json; charset=ISO-8859-1"),
                  R"({"status": "no", "message": "Atención: año"})", QStringLiteral("latin-1"))
        << false << "Exception: Atención: año";
    // text/plain decodes as ISO-8859-1 by default, and the result is still parsed as JSON, so the
    // accented message comes through intact.
    QTest::newRow("ISO-8859-1 when not JSON by type")
        << version
        << answer(403, QStringLiteral("text/plain"), R"({"status": "no", "message": "Cañón"})",
                  QStringLiteral("latin-1"))
        << false << "Exception: Cañón";
}

void ZorbelApiServiceTest::answers() {
    QFETCH(Endpoint, endpoint);
    QFETCH(QJsonObject, scripted);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    // Replaces the whole scenario with a single entry for the row's endpoint path.
    standIn_->setScenario({{pathOf(endpoint), scripted}});
    const Outcome out = fetch(endpoint);
    QVERIFY(out.done);
    QCOMPARE(out.text, expected);
    QCOMPARE(out.ok, ok);
}

// The server logs each request with a verdict on its headers and signature. The clock is read
// before and after the fetch, so the logged timestamp must fall inside that window. sentAfter is
// the earlier reading: the request was sent after it.
void ZorbelApiServiceTest::standInChecksHeadersAndSignature() {
    standIn_->setScenario(
        {{ZorbelApiService::versionPath, answer(200, json, R"({"status": "ok"})")}});
    const qsizetype before = standIn_->requests().size();
    const qint64 sentAfter = QDateTime::currentSecsSinceEpoch();
    QVERIFY(fetch(Endpoint::version).ok);
    const qint64 sentBefore = QDateTime::currentSecsSinceEpoch();

    const QList<QJsonObject> log = standIn_->requests();
    QCOMPARE(log.size(), before + 1);
    const QJsonObject request = log.last();
    QCOMPARE(request.value("verdict").toString(), QStringLiteral("ok"));
    QCOMPARE(request.value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(request.value("path").toString(), ZorbelApiService::versionPath);
    QCOMPARE(request.value("query").toString(), QString());
    QCOMPARE(request.value("accept").toString(), QStringLiteral("application/json"));
    QCOMPARE(request.value("app").toString(), QStringLiteral("zorbel-tools"));
    const qint64 stamp = request.value("timestamp").toString().toLongLong();
    QVERIFY(stamp >= sentAfter && stamp <= sentBefore);
    // Recomputing the signature from the server's secret and the logged stamp proves it was made
    // from the same clock reading sent in the timestamp header.
    QCOMPARE(request.value("signature").toString().toLatin1(),
             api::signature(standIn_->secret(), stamp));

    // Signed with another secret: the stand-in refuses, and its message reaches the caller.
    ZorbelApiConfig wrong = standIn_->config();
    // Only the secret changes; the host and certificates stay valid, so the refusal comes from the
    // signature check and its message reaches the caller with the "Exception: " prefix.
    wrong.secret = ZorbelStandIn::makeSecret();
    ZorbelApiService::setConfig(wrong);
    const Outcome refused = fetch(Endpoint::dashboard);
    QVERIFY(!refused.ok);
    QCOMPARE(refused.text, QStringLiteral("Exception: Firma inválida"));
}

// Each row gives a transport failure and the fixed text expected for it. reachesStandIn says
// whether the server logs a request. A certificate failure, a refused connection and a failed name
// lookup never get that far; the time-out and redirect rows do.
void ZorbelApiServiceTest::transportFailures_data() {
    QTest::addColumn<QJsonObject>("scripted");
    QTest::addColumn<QString>("host"); // "*" stands for the stand-in's host
    QTest::addColumn<bool>("trustStandIn");
    QTest::addColumn<QString>("expected"); // empty: the time-out's text
    QTest::addColumn<bool>("reachesStandIn");

    const QJsonObject ok = answer(200, json, R"({"status": "ok"})");
    QJsonObject silent = ok;
    silent.insert("delay", 120);
    // A long body sent piecemeal. The limit must cover the whole answer and not be reset by each
    // piece arriving.
    QJsonObject trickling = answer(200, json, QString(4000, QLatin1Char(' ')) + "{}");
    trickling.insert("trickle", 0.05);
    QJsonObject redirect = answer(302, QStringLiteral("text/html"), "");
    // A port nobody listens on: taken from a server that is closed again at once.
    QTcpServer closed;
    // Listening on an unspecified port lets the system pick a free one. Closing the server frees
    // it, leaving a local port with no listener.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString refusing = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    QTest::newRow("untrusted certificate")
        << ok << "*" << false
        << "No se pudo establecer una conexión segura con el servidor: su certificado no es "
           "válido o no es de confianza."
        << false;
    QTest::newRow("connection refused")
        << ok << refusing << true << "El servidor rechazó la conexión." << false;
    // Names under .invalid are reserved and never resolve, so the lookup fails without depending
    // on outside DNS contents.
    QTest::newRow("unknown host") << ok << "zorbel-no-existe.invalid" << true
                                  << "No se encontró el servidor: revisa la conexión a Internet."
                                  << false;
    QTest::newRow("no answer in time") << silent << "*" << true << "" << true;
    QTest::newRow("answer trickling past the limit") << trickling << "*" << true << "" << true;
    // The first request reaches the server, which answers with a redirect to plain http; that
    // redirect is refused without being followed, so the log grows by one.
    QTest::newRow("redirect to plain http")
        << redirect << "*" << true
        << "El servidor redirigió la solicitud a una dirección no permitida." << true;
}

// Each failure of the transport reads as a Spanish reason, never as Qt's English description.
void ZorbelApiServiceTest::transportFailures() {
    QFETCH(QJsonObject, scripted);
    QFETCH(QString, host);
    QFETCH(bool, trustStandIn);
    QFETCH(QString, expected);
    QFETCH(bool, reachesStandIn);
    // The Location header is built here because the server's host and port are only known at run
    // time.
    if (scripted.value("status").toInt() == 302)
        scripted.insert(
            "headers",
            QJsonObject{{"Location", QStringLiteral("http://%1/x").arg(standIn_->host())}});
    standIn_->setScenario({{ZorbelApiService::dashboardPath, scripted}});
    ZorbelApiConfig config = standIn_->config();
    config.host = host.replace(QLatin1Char('*'), standIn_->host());
    // With no extra CA certificates, the server's certificate is no longer trusted and the TLS
    // handshake fails.
    if (!trustStandIn)
        config.extraCaCertificates.clear();
    // Long enough for a failure to arrive first; the time-out rows stop the stand-in's answer.
    config.dashboardTimeoutMs = expected.isEmpty() ? 700 : 20000;
    ZorbelApiService::setConfig(config);

    const qsizetype before = standIn_->requests().size();
    const Outcome out = fetch(Endpoint::dashboard);
    QVERIFY(out.done);
    QVERIFY(!out.ok);
    // Time-out rows run with a 700 ms limit, and the message must show it in seconds, i.e. 700
    // gives "0.7 s".
    if (expected.isEmpty()) {
        QCOMPARE(out.text, api::timeoutText(700));
        QVERIFY(out.text.contains(QStringLiteral("0.7 s")));
    } else {
        QCOMPARE(out.text, expected);
    }
    // The log grows by exactly one when the request reached the server and by none otherwise.
    QCOMPARE(standIn_->requests().size(), before + (reachesStandIn ? 1 : 0));
}

// A missing secret, or a host that fails isValidHost, leaves the config unconfigured, whatever the
// scripted server would answer.
void ZorbelApiServiceTest::unconfiguredFailsAtOnceAndSendsNothing_data() {
    QTest::addColumn<QString>("host"); // "*" stands for the stand-in's host
    QTest::addColumn<bool>("withSecret");
    QTest::newRow("no secret") << "*" << false;
    QTest::newRow("no host") << "" << true;
    QTest::newRow("host with scheme") << "https://*" << true;
    QTest::newRow("host with path") << "*/api" << true;
    QTest::newRow("host with user info") << "x@*" << true;
}

void ZorbelApiServiceTest::unconfiguredFailsAtOnceAndSendsNothing() {
    QFETCH(QString, host);
    QFETCH(bool, withSecret);
    ZorbelApiConfig config = standIn_->config();
    config.host = host.replace(QLatin1Char('*'), standIn_->host());
    if (!withSecret)
        config.secret.clear();
    ZorbelApiService::setConfig(config);
    standIn_->setScenario({{ZorbelApiService::dashboardPath, answer(200, json, "{}")},
                           {ZorbelApiService::versionPath, answer(200, json, "{}")}});
    const qsizetype before = standIn_->requests().size();

    for (const Endpoint endpoint : {Endpoint::dashboard, Endpoint::version}) {
        QObject context;
        Outcome out;
        start(endpoint, &context, out);
        // The failure is known at once, yet it is still delivered later from the event loop, so a
        // caller can finish its own setup after start before any callback runs.
        QVERIFY(!out.done); // never inside the call
        QVERIFY(QTest::qWaitFor([&out] { return out.done; }, zorbel::testing::scaledMs(60000)));
        QVERIFY(!out.ok);
        QCOMPARE(out.text,
                 QStringLiteral("Exception: El servicio web de Zorbel no está configurado."));
    }
    QCOMPARE(ZorbelApiService::hostDisplayName(), QStringLiteral("el servidor de Zorbel"));
    // The unchanged log count shows that neither endpoint opened a connection.
    QCOMPARE(standIn_->requests().size(), before);
}

// Covers both a request in flight over the network and one whose failure is only queued. In each
// case, destroying the context before completion must suppress every callback.
void ZorbelApiServiceTest::noCallbackOnceContextIsGone() {
    standIn_->setScenario(
        {{ZorbelApiService::dashboardPath, answer(200, json, R"({"status": "ok"})")},
         {ZorbelApiService::versionPath, answer(200, json, R"({"status": "ok"})")}});
    ZorbelApiConfig unconfigured;
    for (const bool configured : {true, false}) {
        ZorbelApiService::setConfig(configured ? standIn_->config() : unconfigured);
        Outcome dropped;
        {
            // The context dies at the end of this block, right after the request starts.
            QObject context;
            start(Endpoint::dashboard, &context, dropped);
        }
        // A later request on the same loop completes; the dropped one never reports.
        ZorbelApiService::setConfig(standIn_->config());
        // Waiting for a later request gives the dropped one time to finish; processEvents then
        // flushes anything still queued before the check.
        QVERIFY(fetch(Endpoint::version).done);
        QCoreApplication::processEvents();
        QVERIFY(!dropped.done);
    }
}

// Pictures are fetched only over https with a trusted certificate, with no signature or cookie,
// and only from the requested origin. "unsigned" marks answers the server should serve without
// checking the signature.
void ZorbelApiServiceTest::pictures_data() {
    QTest::addColumn<QJsonObject>("scripted");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("trustStandIn");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<bool>("reachesStandIn");

    // A 3×2 image encoded to PNG in memory; pictures checks the decoded size against 3×2 to prove
    // these bytes were the ones loaded.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&png, "PNG"));
    // The PNG bytes travel as ISO-8859-1 text, one character per byte, which is why the encoding
    // is "latin-1".
    QJsonObject served = answer(200, QStringLiteral("image/png"), QString::fromLatin1(png.data()),
                                QStringLiteral("latin-1"));
    served.insert("unsigned", true);
    QJsonObject notPicture = answer(200, QStringLiteral("image/png"), QStringLiteral("hola"));
    notPicture.insert("unsigned", true);
    // The same server under another name is another origin.
    QJsonObject redirect = answer(302, QStringLiteral("text/html"), "");
    redirect.insert("unsigned", true);
    // %1 is filled with the server's port in pictures, once the port is known.
    redirect.insert("headers", QJsonObject{{"Location", "https://localhost:%1/b.png"}});

    picturesServed_ = served;
    QTest::newRow("picture") << served << "https" << true << true << true;
    QTest::newRow("untrusted certificate") << served << "https" << false << false << false;
    // Plain http is refused before any connection, so nothing reaches the server.
    QTest::newRow("plain http") << served << "http" << true << false << false;
    // The request reaches the server, but the body does not decode as an image, so the failure
    // callback runs and loaded stays null.
    QTest::newRow("not a picture") << notPicture << "https" << true << false << true;
    QTest::newRow("redirect to another origin") << redirect << "https" << true << false << true;
}

void ZorbelApiServiceTest::pictures() {
    QFETCH(QJsonObject, scripted);
    QFETCH(QString, scheme);
    QFETCH(bool, trustStandIn);
    QFETCH(bool, loads);
    QFETCH(bool, reachesStandIn);
    // The port is the part after the ':' in the server's host text.
    const QString port = standIn_->host().section(QLatin1Char(':'), 1);
    QJsonObject headers = scripted.value("headers").toObject();
    if (headers.contains("Location"))
        headers.insert("Location", headers.value("Location").toString().arg(port));
    // Written back for every row, as an empty object when the row has no headers.
    scripted.insert("headers", headers);
    // A followed redirect would find a picture at /b.png.
    standIn_->setScenario(
        {{QStringLiteral("/a.png"), scripted}, {QStringLiteral("/b.png"), picturesServed_}});
    ZorbelApiConfig config = standIn_->config();
    if (!trustStandIn)
        config.extraCaCertificates.clear();
    ZorbelApiService::setConfig(config);

    const qsizetype before = standIn_->requests().size();
    QObject context;
    bool done = false;
    QImage loaded;
    // On failure only done is set, so loaded stays a null QImage and loads compares false.
    ZorbelApiService::fetchPicture(
        &context, scheme + QStringLiteral("://") + standIn_->host() + QStringLiteral("/a.png"),
        [&](const QImage& picture) {
            done = true;
            loaded = picture;
        },
        [&](const QString&) { done = true; });
    QVERIFY(!done); // never inside the call
    QTRY_VERIFY_WITH_TIMEOUT(done, zorbel::testing::scaledMs(20000));
    QCOMPARE(!loaded.isNull(), loads);
    if (loads)
        QCOMPARE(loaded.size(), QSize(3, 2));
    // mid(before) keeps only the entries this row caused.
    const QList<QJsonObject> requests = standIn_->requests().mid(before);
    QCOMPARE(requests.size(), reachesStandIn ? 1 : 0);
    // The signature is only for the web service itself, and no cookie is sent.
    for (const QJsonObject& request : requests) {
        QVERIFY(request.value("signature").isNull());
        QVERIFY(request.value("cookie").isNull());
    }
}

QTEST_MAIN(ZorbelApiServiceTest)
#include "tst_zorbel_api_service.moc"
