// CRC-32 throughput and packet encode/decode rates, each beside a memcpy of the same bytes.
#include "ZANPacket.h"
#include "ZANUtils.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Byte i is (i * 131 + 7) mod 256, so every run measures the same data: 7, 138, 13 and so on. As
// 131 is odd, the values repeat only after 256 bytes.
std::vector<u8> patternBytes(size_t size)
{
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<u8>(i * 131u + 7u);
    }
    return bytes;
}

void BM_Crc32(benchmark::State &state)
{
    const auto bytes = patternBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // Each pass starts again from 0. The result is otherwise unused, so DoNotOptimize keeps
        // the compiler from dropping the call.
        benchmark::DoNotOptimize(ZANUtils_crc32(0, bytes.data(), bytes.size()));
    }
    // Turns the run into bytes per second: 1000 iterations at 56 bytes count as 56000.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(56)->Arg(1024)->Arg(64 * 1024);

void BM_MemcpyReference(benchmark::State &state)
{
    const auto bytes = patternBytes(static_cast<size_t>(state.range(0)));
    std::vector<u8> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// Keep these sizes equal to those of BM_Crc32, so that each CRC rate has a copy rate beside it.
BENCHMARK(BM_MemcpyReference)->Arg(56)->Arg(1024)->Arg(64 * 1024);

// range(0): flags; range(1): payload length.
ZANPacket makePacket(u8 flags, u16 length)
{
    ZANPacket packet{};
    ZANPacket_initHeader(&packet, 27, flags, 1, 0x12345678);
    const auto bytes = patternBytes(length);
    // Nothing bounds this copy, so length must fit the payload array; the largest registered here
    // is 1010.
    std::memcpy(packet.payload, bytes.data(), length);
    packet.length = length;
    return packet;
}

void BM_PacketEncode(benchmark::State &state)
{
    ZANPacket packet = makePacket(static_cast<u8>(state.range(0)), static_cast<u16>(state.range(1)));
    u8 out[ZAN_PACKET_MAX_ENCODED];
    u16 outLength = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZANPacket_encode(&packet, out, sizeof(out), &outLength));
        benchmark::ClobberMemory();
    }
    // The rate counts encoded bytes, not payload bytes. Every pass encodes the same packet, so the
    // last outLength stands for all of them.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * outLength);
}
BENCHMARK(BM_PacketEncode)->Args({0x02, 5})->Args({0x03, 500})->Args({0x06, 1010})->Args({0x00, 48});

void BM_PacketDecode(benchmark::State &state)
{
    ZANPacket packet = makePacket(static_cast<u8>(state.range(0)), static_cast<u16>(state.range(1)));
    u8 wire[ZAN_PACKET_MAX_ENCODED];
    u16 wireLength = 0;
    // Encoding once before the loop leaves only the decode inside the timing.
    ZANPacket_encode(&packet, wire, sizeof(wire), &wireLength);
    ZANPacket decoded{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZANPacket_decode(wire, wireLength, &decoded));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * wireLength);
}
BENCHMARK(BM_PacketDecode)->Args({0x02, 5})->Args({0x03, 500})->Args({0x06, 1010})->Args({0x00, 48});

// The same bytes copied once: the floor an encode or decode can approach.
void BM_PacketMemcpyReference(benchmark::State &state)
{
    // Source and destination both hold ZAN_PACKET_MAX_ENCODED bytes, so no registered size may
    // exceed that.
    const auto bytes = patternBytes(ZAN_PACKET_MAX_ENCODED);
    u8 out[ZAN_PACKET_MAX_ENCODED];
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        std::memcpy(out, bytes.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PacketMemcpyReference)->Arg(15)->Arg(1016)->Arg(1024)->Arg(56);

} // namespace

BENCHMARK_MAIN();
