// Transport to a simulated system served over TCP (vortel-sim serve): the
// same messages as the embedded transport, on one connection per logon. A
// reply is read as it arrives, through a buffer of fixed size.
#include "rfc/transport.h"

#include "wire/socket.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class TcpTransport : public Transport {
public:
  TcpTransport(SocketHandle socket, std::string where, const TcpSettings &settings)
      : socket_(socket), where_(std::move(where)), settings_(settings), buffer_(kBufferSize) {}
  ~TcpTransport() override { SocketClose(socket_); }

  bool Send(const std::string &request, std::string *why) override {
    SocketStatus status = SocketWriteWithin(socket_, request.data(), request.size(), timeoutMs(), -1);
    if (status == SocketStatus::kOk)
      return true;
    if (status == SocketStatus::kTimeout)
      *why = "Connection to " + where_ + " stalled: the partner took no data within " + seconds() +
             " s (TIMEOUT)";
    else
      *why = "Connection to " + where_ + " lost while sending";
    return false;
  }

  bool ReadHeader(uint8_t *kind, uint32_t *bodyLength, std::string *why) override {
    char header[kWireHeaderSize];
    SocketStatus status = read(header, sizeof header);
    if (status == SocketStatus::kClosed) {
      *why = "Connection to " + where_ + " closed by the partner";
      return false;
    }
    if (status != SocketStatus::kOk)
      return describe(status, "", why);
    std::string problem;
    if (!WireCheckHeader(std::string_view(header, sizeof header), settings_.maxReply, bodyLength,
                         &problem))
      return describe(SocketStatus::kError, problem, why);
    *kind = static_cast<uint8_t>(header[5]);
    return true;
  }

  bool Read(char *buffer, size_t size, std::string *why) override {
    SocketStatus status = read(buffer, size);
    return status == SocketStatus::kOk ||
           describe(status, "The connection broke off inside a message", why);
  }

private:
  static constexpr size_t kBufferSize = 1 << 16;

  // TIMEOUT bounds every wait on the partner, for sending and for reading.
  int timeoutMs() const { return static_cast<int>(settings_.timeoutMs); }
  std::string seconds() const { return std::to_string(settings_.timeoutMs / 1000); }

  // Exactly size bytes: first what the buffer holds, then from the socket;
  // a large read goes straight into the destination. kClosed only when the
  // peer closed before the first byte.
  SocketStatus read(char *destination, size_t size) {
    size_t done = 0;
    while (done < size) {
      if (start_ == end_ && size - done >= kBufferSize) {
        SocketStatus status = SocketRead(socket_, destination + done, size - done, timeoutMs());
        return status == SocketStatus::kClosed && done > 0 ? SocketStatus::kError : status;
      }
      if (start_ == end_) {
        size_t got = 0;
        SocketStatus status = SocketReadSome(socket_, buffer_.data(), kBufferSize, timeoutMs(), &got);
        if (status != SocketStatus::kOk)
          return status == SocketStatus::kClosed && done > 0 ? SocketStatus::kError : status;
        start_ = 0;
        end_ = got;
      }
      size_t piece = std::min(size - done, end_ - start_);
      std::memcpy(destination + done, buffer_.data() + start_, piece);
      start_ += piece;
      done += piece;
    }
    return SocketStatus::kOk;
  }

  // false with *why saying how the reply failed: the time-out, or the
  // connection lost (with problem, when there is one).
  bool describe(SocketStatus status, const std::string &problem, std::string *why) const {
    if (status == SocketStatus::kTimeout)
      *why = "No answer from " + where_ + " within " + seconds() + " s (TIMEOUT)";
    else
      *why = "Connection to " + where_ + " lost" + (problem.empty() ? "" : ": " + problem);
    return false;
  }

  SocketHandle socket_;
  std::string where_;
  TcpSettings settings_;
  std::vector<char> buffer_; // bytes received, not yet read: start_ to end_
  size_t start_ = 0;
  size_t end_ = 0;
};

} // namespace

std::unique_ptr<Transport> TransportOpenTcp(const TcpSettings &settings, std::string *why) {
  SocketHandle socket = kNoSocket;
  if (!SocketConnect(settings.host, settings.port, static_cast<int>(settings.connectTimeoutMs),
                     &socket, why))
    return nullptr;
  std::string where = settings.host + ":" + std::to_string(settings.port);
  return std::make_unique<TcpTransport>(socket, std::move(where), settings);
}
