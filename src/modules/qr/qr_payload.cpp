#include "modules/qr/qr_payload.h"

#include <QRandomGenerator>

#include <cstring>

namespace zorbel {

namespace {

const QString texto = QStringLiteral("Texto");
const QString url = QStringLiteral("URL");
const QString wifi = QStringLiteral("WiFi");
const QString whatsapp = QStringLiteral("WhatsApp");
const QString correo = QStringLiteral("Correo");
const QString contacto = QStringLiteral("Contacto");
const QString ubicacion = QStringLiteral("Ubicación");
const QString evento = QStringLiteral("Evento");
const QString contrasena = QStringLiteral("Contraseña");

QString joinLines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

} // namespace

const std::vector<QrInputName>& qrInputNames() {
    static const std::vector<QrInputName> names = {
        {"contentInput", &QrInputs::contentInput},
        {"wifiSsidInput", &QrInputs::wifiSsidInput},
        {"wifiPasswordInput", &QrInputs::wifiPasswordInput},
        {"whatsappNumberInput", &QrInputs::whatsappNumberInput},
        {"whatsappMessageInput", &QrInputs::whatsappMessageInput},
        {"contactNameInput", &QrInputs::contactNameInput},
        {"contactPhoneInput", &QrInputs::contactPhoneInput},
        {"contactEmailInput", &QrInputs::contactEmailInput},
        {"contactCompanyInput", &QrInputs::contactCompanyInput},
        {"latitudeInput", &QrInputs::latitudeInput},
        {"longitudeInput", &QrInputs::longitudeInput},
        {"placeNameInput", &QrInputs::placeNameInput},
        {"eventTitleInput", &QrInputs::eventTitleInput},
        {"eventStartInput", &QrInputs::eventStartInput},
        {"eventEndInput", &QrInputs::eventEndInput},
        {"eventPlaceInput", &QrInputs::eventPlaceInput},
        {"eventDescriptionInput", &QrInputs::eventDescriptionInput},
        {"passwordInput", &QrInputs::passwordInput},
    };
    return names;
}

const QStringList& qrTypes() {
    static const QStringList types = {texto,    url,       wifi,   whatsapp,  correo,
                                      contacto, ubicacion, evento, contrasena};
    return types;
}

std::vector<QrFieldLayout> fieldsForType(const QString& type) {
    const auto field = [](const char* label, const char* hint, QrInputField value, int lines) {
        return QrFieldLayout{QString::fromUtf8(label), QString::fromUtf8(hint), value, lines};
    };
    if (type == url)
        return {field("URL", "", &QrInputs::contentInput, 6)};
    if (type == wifi)
        return {field("Nombre WiFi", "", &QrInputs::wifiSsidInput, 1),
                field("Contraseña", "", &QrInputs::wifiPasswordInput, 1)};
    if (type == whatsapp)
        return {field("Número con código país", "50688888888", &QrInputs::whatsappNumberInput, 1),
                field("Mensaje", "", &QrInputs::whatsappMessageInput, 4)};
    if (type == correo)
        return {field("Correo", "", &QrInputs::contentInput, 1)};
    if (type == contacto)
        return {field("Nombre", "", &QrInputs::contactNameInput, 1),
                field("Teléfono", "", &QrInputs::contactPhoneInput, 1),
                field("Correo", "", &QrInputs::contactEmailInput, 1),
                field("Empresa", "", &QrInputs::contactCompanyInput, 1)};
    if (type == ubicacion)
        return {field("Latitud", "9.9910", &QrInputs::latitudeInput, 1),
                field("Longitud", "-83.0330", &QrInputs::longitudeInput, 1),
                field("Nombre del lugar", "", &QrInputs::placeNameInput, 1)};
    if (type == evento)
        return {field("Título", "", &QrInputs::eventTitleInput, 1),
                field("Inicio", "2026-06-18 09:00", &QrInputs::eventStartInput, 1),
                field("Fin", "2026-06-18 10:00", &QrInputs::eventEndInput, 1),
                field("Lugar", "", &QrInputs::eventPlaceInput, 1),
                field("Descripción", "", &QrInputs::eventDescriptionInput, 3)};
    if (type == contrasena)
        return {field("Contraseña o código", "", &QrInputs::passwordInput, 1)};
    return {field("Contenido", "", &QrInputs::contentInput, 6)};
}

QString qrData(const QString& type, const QrInputs& in) {
    if (type == wifi) {
        const QString ssid = escapeWifi(in.wifiSsidInput.trimmed());
        const QString password = escapeWifi(in.wifiPasswordInput.trimmed());
        if (ssid.isEmpty())
            return {};
        return QStringLiteral("WIFI:T:WPA;S:") + ssid + QStringLiteral(";P:") + password +
               QStringLiteral(";;");
    }
    if (type == whatsapp) {
        QString number;
        for (const QChar c : in.whatsappNumberInput.trimmed()) {
            if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
                number.append(c);
        }
        const QString message = encodeUriComponent(in.whatsappMessageInput.trimmed());
        if (number.isEmpty())
            return {};
        QString link = QStringLiteral("https://wa.me/") + number;
        if (!message.isEmpty())
            link += QStringLiteral("?text=") + message;
        return link;
    }
    if (type == correo) {
        const QString address = in.contentInput.trimmed();
        return address.isEmpty() ? QString() : QStringLiteral("mailto:") + address;
    }
    if (type == contacto) {
        const QString name = in.contactNameInput.trimmed();
        const QString phone = in.contactPhoneInput.trimmed();
        const QString email = in.contactEmailInput.trimmed();
        const QString company = in.contactCompanyInput.trimmed();
        if (name.isEmpty() && phone.isEmpty() && email.isEmpty() && company.isEmpty())
            return {};
        QStringList lines = {QStringLiteral("BEGIN:VCARD"), QStringLiteral("VERSION:3.0")};
        if (!name.isEmpty())
            lines << QStringLiteral("FN:") + name;
        if (!company.isEmpty())
            lines << QStringLiteral("ORG:") + company;
        if (!phone.isEmpty())
            lines << QStringLiteral("TEL:") + phone;
        if (!email.isEmpty())
            lines << QStringLiteral("EMAIL:") + email;
        lines << QStringLiteral("END:VCARD");
        return joinLines(lines);
    }
    if (type == ubicacion) {
        const QString la = in.latitudeInput.trimmed();
        const QString lo = in.longitudeInput.trimmed();
        const QString place = encodeUriComponent(in.placeNameInput.trimmed());
        if (la.isEmpty() || lo.isEmpty())
            return {};
        const QString point = la + QLatin1Char(',') + lo;
        if (place.isEmpty())
            return QStringLiteral("geo:") + point;
        return QStringLiteral("geo:") + point + QStringLiteral("?q=") + point + QLatin1Char('(') +
               place + QLatin1Char(')');
    }
    if (type == evento) {
        const QString title = in.eventTitleInput.trimmed();
        const QString start = normalizeEventDate(in.eventStartInput.trimmed());
        const QString end = normalizeEventDate(in.eventEndInput.trimmed());
        const QString place = in.eventPlaceInput.trimmed();
        const QString description = in.eventDescriptionInput.trimmed();
        if (title.isEmpty() || start.isEmpty())
            return {};
        QStringList lines = {QStringLiteral("BEGIN:VEVENT"), QStringLiteral("SUMMARY:") + title,
                             QStringLiteral("DTSTART:") + start};
        if (!end.isEmpty())
            lines << QStringLiteral("DTEND:") + end;
        if (!place.isEmpty())
            lines << QStringLiteral("LOCATION:") + place;
        if (!description.isEmpty())
            lines << QStringLiteral("DESCRIPTION:") + description;
        lines << QStringLiteral("END:VEVENT");
        return joinLines(lines);
    }
    if (type == contrasena)
        return in.passwordInput.trimmed();
    return in.contentInput.trimmed();
}

QString escapeWifi(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    escaped.replace(QLatin1Char(','), QStringLiteral("\\,"));
    escaped.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return escaped;
}

QString normalizeEventDate(const QString& text) {
    if (text.isEmpty())
        return {};
    QString compact = text;
    compact.remove(QLatin1Char('-'));
    compact.remove(QLatin1Char(':'));
    compact.replace(QLatin1Char(' '), QLatin1Char('T'));
    return compact.trimmed();
}

QString encodeUriComponent(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || (c != 0 && std::strchr("-_.!~*'()", c));
        if (kept) {
            encoded.append(QLatin1Char(char(c)));
        } else {
            encoded.append(QLatin1Char('%'));
            encoded.append(QLatin1Char(hex[c >> 4]));
            encoded.append(QLatin1Char(hex[c & 0xF]));
        }
    }
    return encoded;
}

QString generatePassword() {
    constexpr int alphabetSize = int(sizeof(passwordAlphabet)) - 1;
    static_assert(alphabetSize == 65);
    QString password;
    password.reserve(passwordLength);
    for (int i = 0; i < passwordLength; ++i)
        password.append(QLatin1Char(
            passwordAlphabet[QRandomGenerator::system()->bounded(quint32(alphabetSize))]));
    return password;
}

} // namespace zorbel
