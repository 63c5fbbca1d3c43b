#pragma once

#include <QString>
#include <array>

namespace zorbel {

// The modules of the shell; the order is fixed (sidebar order, tables depend on it).
// The shell, the sidebar and the home screen all read their names and icons from `appModules`;
// the shell pairs each module with its screen (layout/app_shell.cpp).
enum class AppModule { dashboard, snip, pdf, compress, qr, help, settings };

struct AppModuleInfo {
    AppModule module;
    const char* key;   // switcher key and test name
    const char* label; // sidebar label (UTF-8)
    const char* icon;  // icon name in the rounded icon set
    bool productivity; // section "PRODUCTIVIDAD", else "CONFIGURACIÓN"

    // The tools: the productivity modules besides the home screen, each with a quick card.
    constexpr bool isTool() const { return productivity && module != AppModule::dashboard; }
};

inline constexpr std::array<AppModuleInfo, 7> appModules{{
    {AppModule::dashboard, "dashboard", "Inicio", "dashboard_rounded", true},
    {AppModule::snip, "snip", "Snip", "crop_free_rounded", true},
    {AppModule::pdf, "pdf", "PDF", "picture_as_pdf_rounded", true},
    {AppModule::compress, "compress", "Compress", "compress_rounded", true},
    {AppModule::qr, "qr", "QR", "qr_code_2_rounded", true},
    {AppModule::help, "help", "Ayuda", "help_outline_rounded", false},
    {AppModule::settings, "settings", "Ajustes", "settings_rounded", false},
}};

inline const AppModuleInfo& moduleInfo(AppModule module) {
    return appModules[static_cast<std::size_t>(module)];
}

} // namespace zorbel
