#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "printing/escpos_encoder.h"
#include "util/result.h"

namespace vendara::printing {

enum class ConnectionKind { File, Serial, Tcp, Cups };

// Where a receipt printer is reached. As text (what settings and the technicians' tool take):
//   tcp://HOST:PORT      a network printer's raw port (9100 when the port is left out)
//   file:PATH            a device file such as /dev/usb/lp0
//   serial:PATH?baud=N   a serial port, 8 data bits, no parity, 1 stop bit (9600 by default)
//   cups:QUEUE           a CUPS queue that passes jobs through raw
struct PrinterAddress {
    ConnectionKind kind = ConnectionKind::Tcp;
    std::string target;  // host, path or queue
    int port = 9100;     // tcp only
    int baud = 9600;     // serial only
};

// The address in `uri`, or the Spanish reason it is not one.
struct ParsedAddress {
    std::optional<PrinterAddress> address;
    std::string error;
};
ParsedAddress parse_printer_uri(std::string_view uri);
std::string printer_uri_text(const PrinterAddress& a);
// The address as the configuration's field shows it ("HOST:PORT", the path or the queue), and the
// address text of what was typed in that field for a kind of connection (empty stays empty).
std::string printer_field_text(const PrinterAddress& a);
std::string printer_uri_from_field(ConnectionKind kind, const std::string& typed, int baud = 9600);

// Sends one whole job and closes the connection. A printer that does not answer within
// `timeout` (or refuses, or is not there) gives a Spanish message naming the printer; the bytes
// are then not partly sent again later: the caller decides whether to retry.
Result send_to_printer(const PrinterAddress& address, const Bytes& bytes,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace vendara::printing
