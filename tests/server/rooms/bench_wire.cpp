// Cost of the wire: encoding, checking and reading a soldier's stream record and a call.
#include <benchmark/benchmark.h>

#include "platform/net/stream_record.h"
#include "platform/net/wire.h"

namespace {

namespace w = aranea::wire;
namespace rules = aranea::net::wire_rules;
namespace net = aranea::net;

// The order of writes is a contract with BM_StreamVerifyAndRead, which reads back the same
// sequence: vec3, quat, four floats, two ints, a bool, vec3. Change both together, or the reads
// there no longer line up with the bytes.
void soldier(net::StreamWriter& sw) {
    sw.write(glm::vec3(1.5f, 0.0f, -3.25f));
    sw.write(glm::quat(1, 0, 0, 0));
    sw.write(12.0f); sw.write(0.1f); sw.write(0.5f); sw.write(-0.5f);
    sw.write(std::int32_t(1)); sw.write(std::int32_t(0)); sw.write(false);
    sw.write(glm::vec3(4.0f, 0.0f, 2.0f));
}

std::vector<std::uint8_t> stream_message(flatbuffers::FlatBufferBuilder& f) {
    net::StreamWriter sw;
    soldier(sw);
    // Clear keeps the buffer the builder has already grown, so repeated passes measure encoding
    // rather than regrowth.
    f.Clear();
    // Scalars equal to their schema default are written out too, so the message size doesn't
    // shrink with the values chosen.
    f.ForceDefaults(true);
    auto d = f.CreateVector(sw.bytes());
    f.Finish(w::CreateMessage(f, w::Body::Stream, w::CreateStream(f, 1001, 7, 12.5, d, 0).Union()));
    // Copied out because the next Clear reuses the builder's memory; the encode benchmarks
    // therefore time this allocation and copy as well.
    return {f.GetBufferPointer(), f.GetBufferPointer() + f.GetSize()};
}

std::vector<std::uint8_t> call_message(flatbuffers::FlatBufferBuilder& f) {
    f.Clear();
    f.ForceDefaults(true);
    // The arguments and the method string must be finished before CreateCall starts its table,
    // since FlatBuffers can't build one object inside another.
    auto args = rules::encode_args(f, {std::string("Ana007"), std::int32_t(250)});
    auto m = f.CreateString("RPC_puntos");
    f.Finish(w::CreateMessage(f, w::Body::Call,
                              w::CreateCall(f, 1, m, std::uint8_t(net::Target::AllBuffered), 0, args, 0).Union()));
    return {f.GetBufferPointer(), f.GetBufferPointer() + f.GetSize()};
}

void BM_StreamEncode(benchmark::State& st) {
    flatbuffers::FlatBufferBuilder f(256);
    for (auto _ : st) benchmark::DoNotOptimize(stream_message(f));
}
BENCHMARK(BM_StreamEncode);

void BM_StreamVerify(benchmark::State& st) {
    flatbuffers::FlatBufferBuilder f(256);
    // Encoded once outside the loop, so only the check is timed.
    auto b = stream_message(f);
    st.counters["bytes"] = double(b.size());
    for (auto _ : st) benchmark::DoNotOptimize(rules::open(b.data(), b.size()));
}
BENCHMARK(BM_StreamVerify);

void BM_StreamVerifyAndRead(benchmark::State& st) {
    flatbuffers::FlatBufferBuilder f(256);
    auto b = stream_message(f);
    for (auto _ : st) {
        auto* m = rules::open(b.data(), b.size());
        auto* s = m->body_as_Stream();
        net::StreamReader r({s->data()->data(), s->data()->size()});
        glm::vec3 p = r.read_vec3();
        glm::quat q = r.read_quat();
        // C++ leaves the order of these operands open, so only reads of one type share an
        // expression: whichever runs first, four floats are consumed.
        float a = r.read_float() + r.read_float() + r.read_float() + r.read_float();
        int n = r.read_int() + r.read_int();
        bool re = r.read_bool();
        glm::vec3 t = r.read_vec3();
        // Mixing a part of each value read into one result keeps the optimizer from dropping the
        // reads.
        benchmark::DoNotOptimize(p.x + q.w + a + float(n) + float(re) + t.z);
    }
}
BENCHMARK(BM_StreamVerifyAndRead);

void BM_CallEncode(benchmark::State& st) {
    flatbuffers::FlatBufferBuilder f(256);
    for (auto _ : st) benchmark::DoNotOptimize(call_message(f));
}
BENCHMARK(BM_CallEncode);

void BM_CallVerifyAndDecode(benchmark::State& st) {
    flatbuffers::FlatBufferBuilder f(256);
    auto b = call_message(f);
    st.counters["bytes"] = double(b.size());
    // Declared outside the loop so that constructing them isn't timed.
    std::vector<net::Arg> args;
    std::string why;
    for (auto _ : st) {
        auto* m = rules::open(b.data(), b.size());
        auto* c = m->body_as_Call();
        bool ok = rules::decode_args(c->args(), &args, &why);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(c->method()->size());
    }
}
BENCHMARK(BM_CallVerifyAndDecode);

}  // namespace

BENCHMARK_MAIN();
