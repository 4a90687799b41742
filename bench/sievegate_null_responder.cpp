// A null responder behind a TUN device: the physical limit Sievegate's
// blocked names are measured against (bench/sievegate_limit.sh). It reads
// with the daemon's own packet flow (the same batches on the same kind of
// thread), turns each IPv4 UDP query to port 53 into an NXDOMAIN in place
// (addresses and ports swapped, the flags set, the UDP checksum mended, not
// summed again) and writes it back: it decides nothing and copies nothing,
// so no responder on this path can be faster by much.
//
//   sievegate_null_responder TUN-NAME
// The device is made here; its address and routes are the caller's (ip).
// On SIGINT or SIGTERM it prints "null responder: N answers in S s (R/s)".
#include "FdPacketFlow.h"
#include "extension/linux/TunDevice.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <semaphore>
#include <unistd.h>

namespace {

std::atomic<unsigned long> answers{0};
std::binary_semaphore stopped{0};

// The query, turned into its NXDOMAIN; false when it is no DNS query over IPv4 UDP.
bool answerInPlace(std::uint8_t *p, std::size_t n) {
  if (n < 20 || (p[0] >> 4) != 4 || p[9] != 17) return false;
  const std::size_t ip = std::size_t(p[0] & 0x0F) * 4;
  if (n < ip + 8 + 12 || p[ip + 2] != 0 || p[ip + 3] != 53 || (p[ip + 8 + 2] & 0x80)) return false;
  for (int i = 0; i < 4; ++i) std::swap(p[12 + i], p[16 + i]);  // the IP checksum stays right
  std::swap(p[ip], p[ip + 2]);
  std::swap(p[ip + 1], p[ip + 3]);
  std::uint8_t *flags = p + ip + 8 + 2;
  const std::uint16_t before = std::uint16_t(flags[0] << 8 | flags[1]);
  flags[0] = std::uint8_t(0x80 | (flags[0] & 0x79));  // QR, the opcode and RD kept
  flags[1] = std::uint8_t(0x80 | 3);                   // RA, NXDOMAIN
  const std::uint16_t after = std::uint16_t(flags[0] << 8 | flags[1]);
  std::uint8_t *checksum = p + ip + 6;
  if (checksum[0] | checksum[1]) {
    // RFC 1624: HC' = ~(~HC + ~m + m').
    std::uint32_t sum = std::uint16_t(~(checksum[0] << 8 | checksum[1])) + std::uint16_t(~before) + after;
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    std::uint16_t mended = std::uint16_t(~sum);
    if (mended == 0) mended = 0xFFFF;
    checksum[0] = std::uint8_t(mended >> 8);
    checksum[1] = std::uint8_t(mended);
  }
  return true;
}

void readOn(vantry::FdPacketFlow &flow) {
  // Armed once, as the daemon's read loop is.
  flow.readPackets([&flow](const std::vector<vantry::ByteView> &packets) {
    for (const vantry::ByteView &packet : packets) {
      // The flow's own buffer, ours until the next read.
      auto *bytes = const_cast<std::uint8_t *>(packet.data());
      if (!answerInPlace(bytes, packet.size())) continue;
      flow.writePacket(packet);
      answers.fetch_add(1, std::memory_order_relaxed);
    }
    return true;
  });
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TUN-NAME\n", argv[0]);
    return 2;
  }
  platform::TunDevice tun(argv[1]);
  if (!tun.isOpen()) {
    std::fprintf(stderr, "null responder: %s\n", tun.error().c_str());
    return 1;
  }
  std::signal(SIGINT, [](int) { stopped.release(); });
  std::signal(SIGTERM, [](int) { stopped.release(); });
  const auto started = std::chrono::steady_clock::now();
  vantry::FdPacketFlow flow(tun.release(), true);
  readOn(flow);
  std::printf("null responder: ready on %s\n", argv[1]);
  std::fflush(stdout);
  stopped.acquire();
  flow.close();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const unsigned long n = answers.load();
  std::printf("null responder: %lu answers in %.1f s (%.0f/s)\n", n, seconds, double(n) / seconds);
  return 0;
}
