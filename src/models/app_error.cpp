#include "models/app_error.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace zorbel {

namespace {

struct Reason {
    long code;
    const char* text;
};

// Windows codes, by value: winerror.h is not available off Windows.
constexpr Reason windowsReasons[] = {
    {2, "No existe el archivo o la carpeta"},                    // ERROR_FILE_NOT_FOUND
    {3, "No existe la carpeta"},                                 // ERROR_PATH_NOT_FOUND
    {4, "Hay demasiados archivos abiertos"},                     // ERROR_TOO_MANY_OPEN_FILES
    {5, "Permiso denegado"},                                     // ERROR_ACCESS_DENIED
    {8, "No hay memoria suficiente"},                            // ERROR_NOT_ENOUGH_MEMORY
    {14, "No hay memoria suficiente"},                           // ERROR_OUTOFMEMORY
    {15, "La unidad no existe"},                                 // ERROR_INVALID_DRIVE
    {19, "La unidad está protegida contra escritura"},           // ERROR_WRITE_PROTECT
    {21, "La unidad no está lista"},                             // ERROR_NOT_READY
    {23, "Error de datos en el disco"},                          // ERROR_CRC
    {29, "Error de escritura en el disco"},                      // ERROR_WRITE_FAULT
    {30, "Error de lectura en el disco"},                        // ERROR_READ_FAULT
    {31, "Error de entrada/salida"},                             // ERROR_GEN_FAILURE
    {32, "El archivo está en uso por otro programa"},            // ERROR_SHARING_VIOLATION
    {33, "El archivo está bloqueado por otro programa"},         // ERROR_LOCK_VIOLATION
    {39, "No queda espacio en el disco"},                        // ERROR_HANDLE_DISK_FULL
    {53, "No se encuentra la ruta de red"},                      // ERROR_BAD_NETPATH
    {55, "El recurso de red ya no está disponible"},             // ERROR_DEV_NOT_EXIST
    {64, "El recurso de red ya no está disponible"},             // ERROR_NETNAME_DELETED
    {80, "El archivo ya existe"},                                // ERROR_FILE_EXISTS
    {112, "No queda espacio en el disco"},                       // ERROR_DISK_FULL
    {123, "El nombre del archivo o de la carpeta no es válido"}, // ERROR_INVALID_NAME
    {145, "La carpeta no está vacía"},                           // ERROR_DIR_NOT_EMPTY
    {183, "El archivo ya existe"},                               // ERROR_ALREADY_EXISTS
    {206, "El nombre del archivo es demasiado largo"},           // ERROR_FILENAME_EXCED_RANGE
    {223, "El archivo es demasiado grande"},                     // ERROR_FILE_TOO_LARGE
    {267, "La ruta no es una carpeta"},                          // ERROR_DIRECTORY
    {1117, "Error de entrada/salida"},                           // ERROR_IO_DEVICE
    {1295, "Se superó la cuota de disco"},                       // ERROR_DISK_QUOTA_EXCEEDED
};

QString otherCode(long code) {
    return QStringLiteral("Error del sistema (código %1)").arg(code);
}

} // namespace

QString systemErrorText(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("No existe el archivo o la carpeta");
    case EACCES:
    case EPERM:
        return QStringLiteral("Permiso denegado");
    case ENOSPC:
        return QStringLiteral("No queda espacio en el disco");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("Se superó la cuota de disco");
#endif
    case EROFS:
        return QStringLiteral("La carpeta es de solo lectura");
    case EFBIG:
        return QStringLiteral("El archivo es demasiado grande");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Hay demasiados archivos abiertos");
    case EIO:
        return QStringLiteral("Error de entrada/salida");
    case ENAMETOOLONG:
        return QStringLiteral("El nombre del archivo es demasiado largo");
    case EISDIR:
        return QStringLiteral("Es una carpeta, no un archivo");
    case ENOTDIR:
        return QStringLiteral("Una parte de la ruta no es una carpeta");
    case EEXIST:
        return QStringLiteral("El archivo ya existe");
    case ENOTEMPTY:
        return QStringLiteral("La carpeta no está vacía");
#ifdef ETXTBSY
    case ETXTBSY:
#endif
    case EBUSY:
        return QStringLiteral("El archivo está en uso");
    case ENOMEM:
        return QStringLiteral("No hay memoria suficiente");
    case EXDEV:
        return QStringLiteral("El origen y el destino están en discos distintos");
#ifdef ELOOP
    case ELOOP:
        return QStringLiteral("Hay demasiados enlaces simbólicos en la ruta");
#endif
    case ENXIO:
    case ENODEV:
        return QStringLiteral("El dispositivo no está disponible");
    case EAGAIN:
        return QStringLiteral("El recurso no está disponible por ahora");
    case EINVAL:
        return QStringLiteral("Argumento no válido");
    case EBADF:
        return QStringLiteral("El archivo no está abierto");
#ifdef ESTALE
    case ESTALE:
        return QStringLiteral("El archivo de red ya no es válido");
#endif
    default:
        return otherCode(errorNumber);
    }
}

QString windowsErrorText(unsigned long code) {
    for (const Reason& reason : windowsReasons) {
        if (reason.code == long(code))
            return QString::fromUtf8(reason.text);
    }
    return otherCode(long(code));
}

QString describeFailure(const std::exception_ptr& failure, const FailureWording& wording) {
    const QString prefix = QStringLiteral("Exception: ");
    const auto unexpected = [&](const char* description) {
        if (!wording.unexpected.isEmpty())
            return prefix + wording.unexpected;
        const QString own =
            description ? QString::fromLocal8Bit(description) : QStringLiteral("Error inesperado.");
        return wording.prefixDescription ? prefix + own : own;
    };
    const auto described = [&](const QString& reason) {
        return wording.prefixDescription ? prefix + reason : reason;
    };
    if (!failure)
        return unexpected(nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& error) {
        return error.text();
    } catch (const std::bad_alloc& error) {
        if (!wording.outOfMemory.isEmpty())
            return prefix + wording.outOfMemory;
        return unexpected(error.what());
    } catch (const std::system_error& error) {
        // The library's text is English ("No such file or directory"): the code is worded here.
        const std::error_category& category = error.code().category();
        if (category != std::generic_category() && category != std::system_category())
            return unexpected(error.what());
#ifdef Q_OS_WIN
        if (category == std::system_category())
            return described(windowsErrorText(static_cast<unsigned long>(error.code().value())));
#endif
        return described(systemErrorText(error.code().value()));
    } catch (const std::exception& error) {
        return unexpected(error.what());
    } catch (...) {
        return unexpected(nullptr);
    }
}

} // namespace zorbel
