/*
 * Checks the QR form's helpers that need no widgets. qrData turns form values into the text a code
 * encodes for each type, and the escaping, date and URI helpers it relies on are tested alongside
 * it. The tests also cover the field layout each type shows, the password generator's alphabet and
 * spread, and the reading and printing of colour text. Payload rows give form values as
 * "name=value" strings. inputsFrom maps them onto QrInputs through the qrInputNames table, the
 * same table fieldsOfEachType uses to name each layout's field. The slots keep no test state
 * between them.
 */
#include "modules/qr/qr_colors.h"
#include "modules/qr/qr_payload.h"

#include <QSet>
#include <QTest>

using namespace zorbel;

// What the QR form turns its values into, and the colour text rules of its styling.
class QrPayloadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a type name, the form values and the exact payload expected; an empty
    // expected payload covers blank or incomplete input.
    void composesThePayloadOfEachType_data();
    void composesThePayloadOfEachType();
    // Checks the escaping, date-normalising and URI-encoding helpers directly, apart from qrData.
    void helpersFollowTheirRules();
    void fieldsOfEachType();
    // Checks the alphabet's size and contents, then draws many passwords to check length, alphabet
    // use, coverage and uniqueness.
    void generatedPasswordsUseTheAlphabet();
    // Rows pair colour text with the ARGB value it should read as, or -1 when it must be rejected.
    void readsColorText_data();
    void readsColorText();
};

namespace {

// "name=value" pairs into form values; the names are those of the form.
QrInputs inputsFrom(const QStringList& assignments) {
    // Starts from a default QrInputs, so every field a row does not name keeps its default value.
    QrInputs inputs;
    for (const QString& assignment : assignments) {
        // Only the first '=' splits, so a value may itself contain '='. With no '=', indexOf gives
        // -1, left(-1) returns the whole string and mid(0) repeats it as the value, which still
        // fails the name lookup unless the whole text is a field name.
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        const QString name = assignment.left(equals);
        bool found = false;
        // qrInputNames pairs each text name with a pointer to a QrInputs member, and the .*
        // assignment writes through that pointer, so no field needs code of its own here.
        for (const QrInputName& entry : qrInputNames()) {
            if (name == QLatin1String(entry.name)) {
                inputs.*entry.field = assignment.mid(equals + 1);
                found = true;
            }
        }
        // A misspelt name aborts the run instead of leaving a field empty and letting a row pass
        // for the wrong reason.
        if (!found)
            qFatal("unknown input %s", qPrintable(name));
    }
    return inputs;
}

} // namespace

void QrPayloadTest::composesThePayloadOfEachType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("payload");
    // values is taken by value so each row's braced list converts to a QStringList; type and
    // payload go through fromUtf8 because several literals hold non-ASCII text such as
    // "Ubicación".
    const auto row = [](const char* name, const char* type, QStringList values,
                        const char* payload) {
        QTest::newRow(name) << QString::fromUtf8(type) << values << QString::fromUtf8(payload);
    };
    // Texto trims surrounding whitespace, newlines included, but keeps the inner newline.
    row("texto trimmed", "Texto", {"contentInput=  hola\nmundo \n"}, "hola\nmundo");
    row("texto blank", "Texto", {"contentInput= \t\n "}, "");
    // URL text is trimmed but otherwise left as typed: no scheme is added and the inner space
    // stays unencoded.
    row("url as typed", "URL", {"contentInput= ejemplo.com/a b"}, "ejemplo.com/a b");
    row("unknown type composes like Texto", "Otro", {"contentInput=x"}, "x");
    // WiFi always uses T:WPA, and ';', ':' and ',' in the SSID and password each get a backslash.
    row("wifi escapes", "WiFi", {"wifiSsidInput=Casa;Wifi", "wifiPasswordInput=cl:av,e"},
        "WIFI:T:WPA;S:Casa\\;Wifi;P:cl\\:av\\,e;;");
    // The input a\;b"c gives a\\\;b"c: the backslash is doubled once, the following ';' gets its
    // own escape and the double quote passes unchanged; a one-space password trims to an empty P:
    // field.
    row("wifi backslash doubled once", "WiFi", {"wifiSsidInput=a\\;b\"c", "wifiPasswordInput= "},
        "WIFI:T:WPA;S:a\\\\\\;b\"c;P:;;");
    // A blank SSID yields no payload even when a password is given.
    row("wifi blank ssid", "WiFi", {"wifiSsidInput=   ", "wifiPasswordInput=secreta"}, "");
    // The number keeps only '+' and digits ("+506 8888-8888" becomes "+50688888888"); the message
    // is percent-encoded and its text= query is left out when it is blank after trimming.
    row("whatsapp with message", "WhatsApp",
        {"whatsappNumberInput=+506 8888-8888", "whatsappMessageInput=Hola mundo"},
        "https://wa.me/+50688888888?text=Hola%20mundo");
    row("whatsapp without message", "WhatsApp",
        {"whatsappNumberInput=+506 8888-8888", "whatsappMessageInput=  "},
        "https://wa.me/+50688888888");
    row("whatsapp reduced number", "WhatsApp", {"whatsappNumberInput=(506) abc"},
        "https://wa.me/506");
    // A number with no digits left gives no payload, whatever the message.
    row("whatsapp no digits", "WhatsApp", {"whatsappNumberInput=abc", "whatsappMessageInput=x"},
        "");
    // The message is UTF-8 percent-encoded: '¿' becomes %C2%BF, and ?, newline, &, =, + and / are
    // encoded too, while - _ . ! ~ * ' ( ) stay literal.
    row("whatsapp message encoding", "WhatsApp",
        {"whatsappNumberInput=1", "whatsappMessageInput=¿Año?\n&=+/ -_.!~*'()"},
        "https://wa.me/1?text=%C2%BFA%C3%B1o%3F%0A%26%3D%2B%2F%20-_.!~*'()");
    row("correo", "Correo", {"contentInput= ana@ejemplo.com "}, "mailto:ana@ejemplo.com");
    row("correo blank", "Correo", {"contentInput= "}, "");
    // A vCard gets only the lines whose fields are non-blank after trimming; here just TEL.
    row("contacto only phone", "Contacto", {"contactPhoneInput= 8888 "},
        "BEGIN:VCARD\nVERSION:3.0\nTEL:8888\nEND:VCARD");
    // Lines come out in the order FN, ORG, TEL, EMAIL, whatever order the inputs are given in, and
    // ';' and ',' are not escaped.
    row("contacto full, unescaped", "Contacto",
        {"contactNameInput=Ana; Pérez", "contactPhoneInput=+506 1", "contactEmailInput=a@b.c",
         "contactCompanyInput=Zorbel, S.A."},
        "BEGIN:VCARD\nVERSION:3.0\nFN:Ana; Pérez\nORG:Zorbel, S.A.\nTEL:+506 1\nEMAIL:a@b.c\n"
        "END:VCARD");
    row("contacto empty", "Contacto", {"contactNameInput= "}, "");
    // The geo URI repeats the coordinates in q= and adds the place name in parentheses,
    // percent-encoded ("José" becomes Jos%C3%A9).
    row("ubicacion with place", "Ubicación",
        {"latitudeInput=9.9910", "longitudeInput=-83.0330", "placeNameInput=San José"},
        "geo:9.9910,-83.0330?q=9.9910,-83.0330(San%20Jos%C3%A9)");
    // Coordinates are trimmed; with no place name there is no query part.
    row("ubicacion without place", "Ubicación",
        {"latitudeInput= 9.9910", "longitudeInput=-83.0330 "}, "geo:9.9910,-83.0330");
    // Without a longitude there is no payload.
    row("ubicacion only latitude", "Ubicación", {"latitudeInput=9.9910"}, "");
    // The start is normalised ("2026-06-18 09:00" becomes 20260618T0900), and DTEND, LOCATION and
    // DESCRIPTION lines are left out when blank.
    row("evento start only", "Evento",
        {"eventTitleInput=Reunión", "eventStartInput=2026-06-18 09:00"},
        "BEGIN:VEVENT\nSUMMARY:Reunión\nDTSTART:20260618T0900\nEND:VEVENT");
    // An already compact start passes unchanged and a date-only end becomes 20260618; the
    // description's ';' and newline go in raw.
    row("evento full", "Evento",
        {"eventTitleInput=Reunión", "eventStartInput=20260618T0900", "eventEndInput=2026-06-18",
         "eventPlaceInput=Sala 2", "eventDescriptionInput=Traer; notas\nsegunda"},
        "BEGIN:VEVENT\nSUMMARY:Reunión\nDTSTART:20260618T0900\nDTEND:20260618\n"
        "LOCATION:Sala 2\nDESCRIPTION:Traer; notas\nsegunda\nEND:VEVENT");
    // Without a start there is no payload, even with a title and an end.
    row("evento no start", "Evento", {"eventTitleInput=Reunión", "eventEndInput=2026"}, "");
    // The password is trimmed at its ends but keeps its inner space.
    row("contraseña", "Contraseña", {"passwordInput= a b "}, "a b");
}

void QrPayloadTest::composesThePayloadOfEachType() {
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    QFETCH(QString, payload);
    QCOMPARE(qrData(type, inputsFrom(values)), payload);
}

void QrPayloadTest::helpersFollowTheirRules() {
    // The backslash is doubled and each of ';', ',' and ':' gets one backslash; the double quote
    // is left as is.
    QCOMPARE(escapeWifi(QStringLiteral("\\;,:\"")), QStringLiteral("\\\\\\;\\,\\:\""));
    // QString comparison treats null and empty alike, so this checks that empty input gives empty
    // output.
    QCOMPARE(normalizeEventDate(QString()), QString());
    QCOMPARE(normalizeEventDate(QStringLiteral("2026-06-18 09:00")),
             QStringLiteral("20260618T0900"));
    QCOMPARE(normalizeEventDate(QStringLiteral("2026-06-18")), QStringLiteral("20260618"));
    // Text in neither recognised form passes through unchanged.
    QCOMPARE(normalizeEventDate(QStringLiteral("mañana")), QStringLiteral("mañana"));
    // Every byte outside the kept set, against an independent percent-encoder.
    QString all;
    // Every ASCII code point except NUL, then characters that take two, three and four UTF-8 bytes
    // (the last one a surrogate pair).
    for (char16_t c = 1; c < 0x80; ++c)
        all.append(QChar(c));
    all += QStringLiteral("ñ€😀");
    // The reference encoder leaves letters, digits and -._~ alone, as toPercentEncoding always
    // does, plus the included set !~*'(); everything else becomes %XX. fromLatin1 is enough
    // because the result is plain ASCII.
    QCOMPARE(encodeUriComponent(all),
             QString::fromLatin1(all.toUtf8().toPercentEncoding("!~*'()", {}, '%')));
}

void QrPayloadTest::fieldsOfEachType() {
    // The order matters: the screen's type selector lists these entries in this order.
    QCOMPARE(qrTypes(),
             QStringList({QStringLiteral("Texto"), QStringLiteral("URL"), QStringLiteral("WiFi"),
                          QStringLiteral("WhatsApp"), QStringLiteral("Correo"),
                          QStringLiteral("Contacto"), QStringLiteral("Ubicación"),
                          QStringLiteral("Evento"), QStringLiteral("Contraseña")}));
    QStringList described;
    for (const QString& type : qrTypes()) {
        // Each layout is flattened to type|label|hint|input name|lines. The name is found by
        // matching the layout's member pointer against qrInputNames, so a layout that points at a
        // field missing from the table shows an empty name column.
        for (const QrFieldLayout& layout : fieldsForType(type)) {
            QString name;
            for (const QrInputName& entry : qrInputNames()) {
                if (entry.field == layout.field)
                    name = QLatin1String(entry.name);
            }
            described << QStringLiteral("%1|%2|%3|%4|%5")
                             .arg(type, layout.label, layout.hint, name)
                             .arg(layout.lines);
        }
    }
    // Texto, URL and Correo share contentInput, which is why text typed under one type shows up
    // under the others; a non-empty hint is the placeholder text of the field's editor.
    const QStringList expected = {
        QStringLiteral("Texto|Contenido||contentInput|6"),
        QStringLiteral("URL|URL||contentInput|6"),
        QStringLiteral("WiFi|Nombre WiFi||wifiSsidInput|1"),
        QStringLiteral("WiFi|Contraseña||wifiPasswordInput|1"),
        QStringLiteral("WhatsApp|Número con código país|50688888888|whatsappNumberInput|1"),
        QStringLiteral("WhatsApp|Mensaje||whatsappMessageInput|4"),
        QStringLiteral("Correo|Correo||contentInput|1"),
        QStringLiteral("Contacto|Nombre||contactNameInput|1"),
        QStringLiteral("Contacto|Teléfono||contactPhoneInput|1"),
        QStringLiteral("Contacto|Correo||contactEmailInput|1"),
        QStringLiteral("Contacto|Empresa||contactCompanyInput|1"),
        QStringLiteral("Ubicación|Latitud|9.9910|latitudeInput|1"),
        QStringLiteral("Ubicación|Longitud|-83.0330|longitudeInput|1"),
        QStringLiteral("Ubicación|Nombre del lugar||placeNameInput|1"),
        QStringLiteral("Evento|Título||eventTitleInput|1"),
        QStringLiteral("Evento|Inicio|2026-06-18 09:00|eventStartInput|1"),
        QStringLiteral("Evento|Fin|2026-06-18 10:00|eventEndInput|1"),
        QStringLiteral("Evento|Lugar||eventPlaceInput|1"),
        QStringLiteral("Evento|Descripción||eventDescriptionInput|3"),
        QStringLiteral("Contraseña|Contraseña o código||passwordInput|1"),
    };
    QCOMPARE(described, expected);
    // The 20 layouts above name contentInput three times, giving 18 distinct fields, which is
    // exactly the table's size.
    QCOMPARE(qrInputNames().size(), size_t(18));
}

void QrPayloadTest::generatedPasswordsUseTheAlphabet() {
    const QString alphabet = QString::fromLatin1(passwordAlphabet);
    QCOMPARE(alphabet.size(), 65);
    QCOMPARE(QSet<QChar>(alphabet.begin(), alphabet.end()).size(), 65);
    // None of these five characters may appear in the alphabet.
    for (const char* absent : {"I", "O", "l", "0", "1"})
        QVERIFY(!alphabet.contains(QLatin1String(absent)));

    // 2000 passwords: every character from the alphabet, and every one of the 65 drawn (a
    // missing one would have a chance below 65 × (64/65)^36000).
    QSet<QChar> seen;
    QSet<QString> passwords;
    // 2000 passwords of 18 characters are 36000 draws, the exponent in the bound above.
    for (int i = 0; i < 2000; ++i) {
        const QString password = generatePassword();
        QCOMPARE(password.size(), 18);
        for (const QChar c : password) {
            QVERIFY2(alphabet.contains(c), qPrintable(password));
            seen.insert(c);
        }
        passwords.insert(password);
    }
    QCOMPARE(seen.size(), 65);
    // With 65^18 possible passwords a repeat is practically impossible, so any duplicate fails the
    // test.
    QCOMPARE(passwords.size(), 2000);
}

void QrPayloadTest::readsColorText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("color"); // -1: none
    // Read colours are always opaque: FF is added as alpha.
    QTest::newRow("lower with #") << QStringLiteral("#0b4ea2") << qint64(0xFF0B4EA2);
    QTest::newRow("upper bare") << QStringLiteral("0B4EA2") << qint64(0xFF0B4EA2);
    // Three digits are doubled, so fff becomes FFFFFF and abc becomes AABBCC.
    QTest::newRow("three digits") << QStringLiteral("fff") << qint64(0xFFFFFFFF);
    QTest::newRow("spaces around") << QStringLiteral("  #abc \t") << qint64(0xFFAABBCC);
    // Every '#' is removed before the digits are counted, not just a leading one.
    QTest::newRow("every # removed") << QStringLiteral("#12#34#56#") << qint64(0xFF123456);
    // After trimming and removing '#', only exactly 3 or 6 hex digits are accepted; the rows below
    // reject 5 or 8 digits, non-hex letters, inner spaces, signs, a 0x prefix and full-width
    // digits.
    QTest::newRow("five digits") << QStringLiteral("#12345") << qint64(-1);
    QTest::newRow("not hex") << QStringLiteral("#GGGGGG") << qint64(-1);
    QTest::newRow("eight digits") << QStringLiteral("#FF0000FF") << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("inner space") << QStringLiteral("12 456") << qint64(-1);
    QTest::newRow("sign") << QStringLiteral("+12345") << qint64(-1);
    QTest::newRow("prefix") << QStringLiteral("0x1234") << qint64(-1);
    QTest::newRow("full-width digits") << QStringLiteral("１２３") << qint64(-1);
}

void QrPayloadTest::readsColorText() {
    QFETCH(QString, text);
    QFETCH(qint64, color);
    const std::optional<QrArgb> read = colorFromHex(text);
    // The optional is mapped to a qint64 so that no colour compares as -1 against the column.
    QCOMPARE(read ? qint64(*read) : qint64(-1), color);
    if (read)
        QCOMPARE(colorFromHex(colorToHex(*read)), read);
    QCOMPARE(colorToHex(0xFF0B4EA2), QStringLiteral("#0B4EA2"));
    // Alpha is dropped and each channel is printed as two uppercase digits, so 0x00000A0B gives
    // #000A0B.
    QCOMPARE(colorToHex(0x00000A0B), QStringLiteral("#000A0B"));
}

// QTEST_APPLESS_MAIN is enough here because these checks create no widgets or images.
QTEST_APPLESS_MAIN(QrPayloadTest)
#include "tst_qr_payload.moc"
