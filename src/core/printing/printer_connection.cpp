/*
 * Reads and writes the text form of a printer address and sends a finished job to it over TCP, a
 * device or file, a serial port or a CUPS queue. The caller parses an address first;
 * send_to_printer then fixes one deadline and picks the sender for its kind. The TCP, file and
 * serial senders open a non-blocking descriptor and share write_all, which waits with poll until
 * the deadline; CUPS goes through its own library without one. System errors come back as errno
 * values and are turned into a Spanish Result for the operator.
 */
#include "printing/printer_connection.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/serial_speed.h"
#include "util/strings.h"

namespace vendara::printing {

namespace {

using Clock = std::chrono::steady_clock;

std::string reason(int err) {
    switch (err) {
        case ECONNREFUSED: return "la impresora rechazó la conexión";
        case ETIMEDOUT: return "la impresora no respondió a tiempo";
        case EHOSTUNREACH:
        case ENETUNREACH: return "la impresora no se encuentra en la red";
        case ENOENT: return "el dispositivo no existe (¿está conectada y encendida?)";
        case EACCES:
        case EPERM: return "no hay permiso para usar el dispositivo";
        case EBUSY: return "el dispositivo está ocupado";
        case ENODEV:
        case ENXIO: return "el dispositivo no responde (¿está conectada y encendida?)";
        case EPIPE:
        case ECONNRESET: return "la impresora cortó la conexión";
        case EIO: return "error de entrada/salida con la impresora";
        default: return std::strerror(err);
    }
}

Result failure(const PrinterAddress& a, const std::string& why) {
    return Result::failure("No se pudo imprimir en la impresora de tickets (" + printer_uri_text(a) + "): " + why + ".");
}

// Never negative, because poll takes a negative timeout as waiting forever; 0 makes it check once
// and return.
int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Writes everything to a non-blocking descriptor before the deadline; errno on failure.
int write_all(int fd, const Bytes& bytes, Clock::time_point deadline, bool socket) {
    // Bytes accepted so far. A write may take only part of the job, and the next round goes on
    // from here.
    std::size_t done = 0;
    while (done < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        // Each round waits only for the time left, so many small writes still share one deadline.
        int ready = ::poll(&p, 1, remaining_ms(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (ready == 0) return ETIMEDOUT;
        // On a socket, SO_ERROR gives the real cause, such as a reset connection. Devices have no
        // such query, so a hang-up is reported as EPIPE and the rest as EIO.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            int err = 0;
            socklen_t len = sizeof err;
            if (socket && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err != 0) return err;
            return p.revents & POLLHUP ? EPIPE : EIO;
        }
        // MSG_NOSIGNAL makes a closed connection return EPIPE; without it the SIGPIPE signal would
        // by default end the whole program.
        ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                           : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // EAGAIN means the buffer filled up after poll; going round waits for room again.
            if (errno == EINTR || errno == EAGAIN) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Closes the descriptor on every way out of a scope, including the `continue` that moves on to the
// next address. -1 means nothing was opened.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

Result send_tcp(const PrinterAddress& a, const Bytes& bytes, Clock::time_point deadline) {
    addrinfo hints{};
    // Accepts both IPv4 and IPv6, so a name may give several addresses to try in turn.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(a.port);
    // The deadline was fixed before this lookup, so a slow one leaves less time to connect and
    // write.
    if (int rc = ::getaddrinfo(a.target.c_str(), port.c_str(), &hints, &found); rc != 0 || !found)
        return failure(a, "no se encontró el equipo «" + a.target + "»");
    // Each failed attempt overwrites this, so the final message tells why the last address failed.
    int last = ECONNREFUSED;
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        Fd s{::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol)};
        if (s.fd < 0) {
            last = errno;
            continue;
        }
        // A non-blocking connect normally answers EINPROGRESS; the poll below waits for its
        // outcome.
        if (::connect(s.fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
            last = errno;
            continue;
        }
        pollfd p{s.fd, POLLOUT, 0};
        int ready;
        do ready = ::poll(&p, 1, remaining_ms(deadline));
        while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            last = ready == 0 ? ETIMEDOUT : errno;
            continue;
        }
        // A failed connect also makes the socket ready, so only SO_ERROR being 0 shows that the
        // connection was made.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            last = err;
            continue;
        }
        ::freeaddrinfo(found);
        // From here on no other address is tried: part of the ticket may already have gone out,
        // and a second attempt could print it again.
        if (int werr = write_all(s.fd, bytes, deadline, true)) return failure(a, reason(werr));
        // The printer reads until the connection ends: say we are done and let it drain.
        ::shutdown(s.fd, SHUT_WR);
        return Result::success("Enviado a " + printer_uri_text(a) + ".");
    }
    ::freeaddrinfo(found);
    return failure(a, reason(last));
}

Result send_file(const PrinterAddress& a, const Bytes& bytes, Clock::time_point deadline) {
    // A device is never created: a missing /dev/usb/lp0 means an unplugged printer. A plain
    // file elsewhere is appended to (a print-to-file set-up, or a test).
    const bool device = starts_with_ci(a.target, "/dev/");
    // O_NONBLOCK lets write_all keep the deadline, and O_NOCTTY stops a terminal device from
    // becoming the program's controlling terminal.
    int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    if (!device) flags |= O_CREAT | O_APPEND;
    // The 0644 mode, reduced by the umask, matters only when O_CREAT makes a new file.
    Fd f{::open(a.target.c_str(), flags, 0644)};
    if (f.fd < 0) return failure(a, reason(errno));
    if (int err = write_all(f.fd, bytes, deadline, false)) return failure(a, reason(err));
    return Result::success("Enviado a " + printer_uri_text(a) + ".");
}

Result send_serial(const PrinterAddress& a, const Bytes& bytes, Clock::time_point deadline) {
    const speed_t speed = termios_speed(a.baud);
    // B0 stands for a speed termios_speed does not support, so it is refused before the port is
    // opened.
    if (speed == B0) return failure(a, "velocidad no admitida: " + std::to_string(a.baud) + " baudios");
    // Non-blocking also keeps open from waiting for a modem's carrier signal, which a printer may
    // not give.
    Fd f{::open(a.target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) return failure(a, reason(errno));
    termios tio{};
    // Fails on anything that is not a terminal, so a plain file given as a port stops here.
    if (::tcgetattr(f.fd, &tio) != 0) return failure(a, "no es un puerto serie");
    ::cfmakeraw(&tio);
    // cfmakeraw has turned off output processing, so a line feed or any other command byte leaves
    // unchanged. CLOCAL ignores the modem control lines.
    tio.c_cflag |= CLOCAL | CREAD;
    // One stop bit, no parity; the size bits must be cleared before CS8 is set, as they form one
    // field.
    tio.c_cflag &= ~(CSTOPB | PARENB | CSIZE);
    tio.c_cflag |= CS8;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(f.fd, TCSANOW, &tio) != 0) return failure(a, reason(errno));
    // write_all returns once the driver has taken the bytes; tcdrain then waits for them to leave
    // before the port is closed.
    if (int err = write_all(f.fd, bytes, deadline, false)) return failure(a, reason(err));
    ::tcdrain(f.fd);
    return Result::success("Enviado a " + printer_uri_text(a) + ".");
}

// Success means the CUPS server accepted the job into the queue, not that the paper has come out.
Result send_cups(const PrinterAddress& a, const Bytes& bytes) {
    const char* queue = a.target.c_str();
    int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue, "Vendara ticket", 0, nullptr);
    if (job == 0) return failure(a, std::string("CUPS: ") + cupsLastErrorString());
    // The raw format asks CUPS to pass the bytes on without filtering, which would spoil ESC/POS
    // commands. The final 1 marks this as the job's last document.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue, job, "ticket", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        cupsCancelJob(queue, job);
        return failure(a, std::string("CUPS: ") + cupsLastErrorString());
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
        HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queue);
        cupsCancelJob(queue, job);
        return failure(a, std::string("CUPS: ") + cupsLastErrorString());
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue) != IPP_STATUS_OK)
        return failure(a, std::string("CUPS: ") + cupsLastErrorString());
    return Result::success("Enviado a " + printer_uri_text(a) + ".");
}

}  // namespace

// Gives either an address with an empty message, or no address and the Spanish reason. It checks
// only the form: no device is opened and no name looked up.
ParsedAddress parse_printer_uri(std::string_view text) {
    const std::string uri = trim(text);
    auto bad = [&](const std::string& why) { return ParsedAddress{std::nullopt, why}; };
    if (uri.empty()) return bad("No hay impresora de tickets configurada.");
    PrinterAddress a;
    if (starts_with_ci(uri, "tcp://")) {
        std::string rest = uri.substr(6);
        // A trailing slash is dropped so that it does not end up in the port: "caja:9100/" gives
        // host "caja" and port "9100".
        if (!rest.empty() && rest.back() == '/') rest.pop_back();
        a.kind = ConnectionKind::Tcp;
        std::string host = rest;
        std::string port;
        // An IPv6 address has colons of its own, so the brackets mark where it ends and the port
        // begins.
        if (!rest.empty() && rest.front() == '[') {  // [IPv6]:port
            auto close = rest.find(']');
            if (close == std::string::npos) return bad("Dirección de impresora inválida: " + uri);
            host = rest.substr(1, close - 1);
            if (close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
        } else if (auto colon = rest.rfind(':'); colon != std::string::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
        }
        if (host.empty()) return bad("Falta el equipo en la dirección de la impresora: " + uri);
        a.target = host;
        // With no port given, the default in PrinterAddress stands.
        if (!port.empty()) {
            // At most five digits, so std::stoi can neither throw nor overflow; "99999" gets
            // through here and is refused by the range check.
            if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
                return bad("Puerto inválido en la dirección de la impresora: " + uri);
            a.port = std::stoi(port);
            if (a.port < 1 || a.port > 65535) return bad("Puerto inválido en la dirección de la impresora: " + uri);
        }
        return {a, ""};
    }
    if (starts_with_ci(uri, "file:")) {
        a.kind = ConnectionKind::File;
        a.target = uri.substr(5);
        if (a.target.rfind("//", 0) == 0) a.target.erase(0, 2);
        if (a.target.empty()) return bad("Falta la ruta del dispositivo: " + uri);
        return {a, ""};
    }
    if (starts_with_ci(uri, "serial:")) {
        a.kind = ConnectionKind::Serial;
        std::string rest = uri.substr(7);
        if (auto q = rest.find('?'); q != std::string::npos) {
            for (const std::string& kv : split(rest.substr(q + 1), '&')) {
                if (kv.rfind("baud=", 0) != 0) return bad("Opción desconocida en la dirección del puerto: " + kv);
                const std::string v = kv.substr(5);
                // The order matters: std::stoi would throw on empty or non-numeric text, so it
                // runs only after those tests, and six digits always fit an int.
                if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos ||
                    termios_speed(std::stoi(v)) == B0)
                    return bad("Velocidad no admitida: " + v);
                // If baud is given more than once, the last one counts.
                a.baud = std::stoi(v);
            }
            rest = rest.substr(0, q);
        }
        if (rest.empty()) return bad("Falta el puerto serie: " + uri);
        a.target = rest;
        return {a, ""};
    }
    if (starts_with_ci(uri, "cups:")) {
        a.kind = ConnectionKind::Cups;
        a.target = uri.substr(5);
        if (a.target.empty() || a.target.find('/') != std::string::npos)
            return bad("Nombre de cola CUPS inválido: " + uri);
        return {a, ""};
    }
    return bad("Dirección de impresora desconocida: " + uri + " (use tcp://, file:, serial: o cups:)");
}

// The full form, with port and baud written even when they are the defaults. A TCP target
// containing a colon gets its brackets back, so parse_printer_uri can split it again.
std::string printer_uri_text(const PrinterAddress& a) {
    switch (a.kind) {
        case ConnectionKind::Tcp:
            return "tcp://" + (a.target.find(':') != std::string::npos ? "[" + a.target + "]" : a.target) + ":" +
                   std::to_string(a.port);
        case ConnectionKind::File: return "file:" + a.target;
        case ConnectionKind::Serial: return "serial:" + a.target + "?baud=" + std::to_string(a.baud);
        case ConnectionKind::Cups: return "cups:" + a.target;
    }
    return a.target;
}

// The short form for an input field, without the scheme; a serial port's baud is left out, and
// printer_uri_from_field takes it separately.
std::string printer_field_text(const PrinterAddress& a) {
    return a.kind == ConnectionKind::Tcp ? a.target + ":" + std::to_string(a.port) : a.target;
}

// Only joins the pieces; checking them is left to parse_printer_uri. An empty field stays empty,
// which the parser reports as no printer configured rather than as a bad address.
std::string printer_uri_from_field(ConnectionKind kind, const std::string& typed, int baud) {
    if (typed.empty()) return {};
    switch (kind) {
        case ConnectionKind::Tcp: return "tcp://" + typed;
        case ConnectionKind::File: return "file:" + typed;
        case ConnectionKind::Serial: return "serial:" + typed + "?baud=" + std::to_string(baud);
        case ConnectionKind::Cups: return "cups:" + typed;
    }
    return {};
}

Result send_to_printer(const PrinterAddress& address, const Bytes& bytes, std::chrono::milliseconds timeout) {
    // Fixed once, so connecting and writing share the same allowance instead of each getting the
    // full timeout.
    const Clock::time_point deadline = Clock::now() + timeout;
    try {
        switch (address.kind) {
            case ConnectionKind::Tcp: return send_tcp(address, bytes, deadline);
            case ConnectionKind::File: return send_file(address, bytes, deadline);
            case ConnectionKind::Serial: return send_serial(address, bytes, deadline);
            case ConnectionKind::Cups: return send_cups(address, bytes);
        }
    } catch (const std::exception& e) {
        // A standard exception from a sender becomes an ordinary failure, so callers need only
        // look at the Result.
        return failure(address, e.what());
    }
    // Reached only when `kind` matches none of the cases above.
    return failure(address, "tipo de conexión desconocido");
}

}  // namespace vendara::printing
