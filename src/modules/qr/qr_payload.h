#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zorbel {

// The eighteen values of the QR form. Each keeps its text when the type changes; "Texto",
// "URL" and "Correo" share `contentInput`.
struct QrInputs {
    QString contentInput;
    QString wifiSsidInput;
    QString wifiPasswordInput;
    QString whatsappNumberInput;
    QString whatsappMessageInput;
    QString contactNameInput;
    QString contactPhoneInput;
    QString contactEmailInput;
    QString contactCompanyInput;
    QString latitudeInput;
    QString longitudeInput;
    QString placeNameInput;
    QString eventTitleInput;
    QString eventStartInput;
    QString eventEndInput;
    QString eventPlaceInput;
    QString eventDescriptionInput;
    QString passwordInput;

    bool operator==(const QrInputs&) const = default;
};

using QrInputField = QString QrInputs::*;

// One value of QrInputs by its name ("contentInput", …), for the harness and tests.
struct QrInputName {
    const char* name;
    QrInputField field;
};
const std::vector<QrInputName>& qrInputNames();

// The nine QR types, in menu order, "Texto" first.
const QStringList& qrTypes();

// One input field of the form: its floating label, its hint (may be empty), the value it
// edits and its height in lines (1: single line; more: multi-line, Enter inserts a line feed).
struct QrFieldLayout {
    QString label;
    QString hint;
    QrInputField field;
    int lines;
};

// The fields shown for `type`, top to bottom; an unknown type shows the fields of "Texto".
std::vector<QrFieldLayout> fieldsForType(const QString& type);

// The payload for `type` and the current values; empty when there is nothing to encode.
// Multi-line payloads are joined by single line feeds, without one after the last line. An
// unknown type composes like "Texto".
QString qrData(const QString& type, const QrInputs& inputs);

// Backslash, semicolon, comma and colon escaped with a backslash, backslashes first so that
// the escapes added later stay single. Double quotes are left alone.
QString escapeWifi(const QString& text);

// "2026-06-18 09:00" becomes "20260618T0900": every "-" and ":" removed, spaces turned into
// "T", then trimmed. Nothing else is checked.
QString normalizeEventDate(const QString& text);

// The UTF-8 bytes of `text` with everything but ASCII letters, digits and - _ . ! ~ * ' ( )
// written as "%XX" (upper-case hexadecimal); a space becomes "%20", never "+".
QString encodeUriComponent(const QString& text);

// The alphabet of generated passwords: 65 characters without the look-alikes I, O and l.
inline constexpr char passwordAlphabet[] =
    "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789!@#%*+-_";
inline constexpr int passwordLength = 18;

// 18 characters, each drawn uniformly from the alphabet with the system's secure random source
// (a bounded draw, so no character is favoured by a modulo).
QString generatePassword();

} // namespace zorbel
