// What each step of the view's frame hands the graphics processor, for finding where a frame's
// drawing goes: the back end's draws and vertices, the fragments the rasteriser shaded and those
// that passed the depth test (GL statistics and occlusion queries), and the step's wall time with
// the driver's queue finished on both sides. The steps run in the order of a real frame, so each
// one sees the depth and colour the steps before it left; finishing the queue around each step
// makes the times add up to more than a frame takes, but their shares hold.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/gx/GLApi.h"
#include "host/gx/GXBackend.h"

namespace viewcensus {

// Passes every call to the back end it wraps, counting the primitives and copies.
class CountingBackend final : public host::gx::Backend {
public:
    explicit CountingBackend(host::gx::Backend* inner) : inner_(inner) {}

    void Draw(const host::gx::DrawCall& call) override {
        ++draws;
        vertices += call.count;
        inner_->Draw(call);
    }
    bool WantsPrimitives() const override { return inner_->WantsPrimitives(); }
    void CopyDisp(void* dest, bool clear, const host::gx::State& state) override {
        ++copies;
        inner_->CopyDisp(dest, clear, state);
    }
    void CopyTex(void* dest, bool clear, const host::gx::State& state) override {
        ++copies;
        inner_->CopyTex(dest, clear, state);
    }
    uint32_t PeekARGB(uint16_t x, uint16_t y) override { return inner_->PeekARGB(x, y); }
    void PokeARGB(uint16_t x, uint16_t y, uint32_t argb) override { inner_->PokeARGB(x, y, argb); }
    void Flush() override { inner_->Flush(); }
    void DrawSync(uint16_t token) override { inner_->DrawSync(token); }
    void DrawDone() override { inner_->DrawDone(); }
    void InvalidateTexAll() override { inner_->InvalidateTexAll(); }
    void InvalidateTexRange(const void* addr, uint32_t bytes) override {
        inner_->InvalidateTexRange(addr, bytes);
    }

    uint64_t draws = 0;
    uint64_t vertices = 0;
    uint64_t copies = 0;

private:
    host::gx::Backend* inner_;
};

struct StepTotals {
    std::string name;
    uint64_t draws = 0;
    uint64_t vertices = 0;
    uint64_t copies = 0;
    uint64_t fragments = 0; // fragment-shader runs
    uint64_t passed = 0;    // samples that passed the depth test
    double ms = 0.0;
};

// Installed over the current back end for its lifetime; Step runs one named step of a frame.
class Census {
public:
    Census() : counting_(inner_) {
        host::gx::SetBackend(&counting_);
        glGenQueries(2, queries_);
    }
    ~Census() {
        glDeleteQueries(2, queries_);
        host::gx::SetBackend(inner_);
    }
    Census(const Census&) = delete;
    Census& operator=(const Census&) = delete;

    template <class Fn>
    void Step(const char* name, Fn&& step) {
        StepTotals& t = Find(name);
        counting_.Flush();
        glFinish();
        const uint64_t draws = counting_.draws, vertices = counting_.vertices, copies = counting_.copies;
        const auto start = std::chrono::steady_clock::now();
        if (counting) {
            glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries_[0]);
            glBeginQuery(GL_SAMPLES_PASSED, queries_[1]);
        }
        step();
        counting_.Flush();
        if (counting) {
            glEndQuery(GL_SAMPLES_PASSED);
            glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        }
        glFinish();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!counting) {
            t.ms += ms;
            return;
        }
        GLuint64 fragments = 0, passed = 0;
        glGetQueryObjectui64v(queries_[0], GL_QUERY_RESULT, &fragments);
        glGetQueryObjectui64v(queries_[1], GL_QUERY_RESULT, &passed);
        t.fragments += fragments;
        t.passed += passed;
        t.draws += counting_.draws - draws;
        t.vertices += counting_.vertices - vertices;
        t.copies += counting_.copies - copies;
    }

    // Counting frames take the queries; timing frames take only the time, since the queries slow
    // the rasteriser down.
    bool counting = true;

    // Per frame, over `frames` frames, one line a step that drew or took time.
    void Print(int frames) const {
        const double n = frames > 0 ? double(frames) : 1.0;
        std::printf("%-22s %8s %9s %6s %10s %10s %8s\n", "step (per frame)", "draws", "vertices", "copies",
                    "fragments", "passed", "ms");
        for (const StepTotals& t : steps_) {
            std::printf("%-22s %8.1f %9.0f %6.1f %10.0f %10.0f %8.3f\n", t.name.c_str(), double(t.draws) / n,
                        double(t.vertices) / n, double(t.copies) / n, double(t.fragments) / n,
                        double(t.passed) / n, t.ms / n);
        }
    }

private:
    StepTotals& Find(const char* name) {
        for (StepTotals& t : steps_)
            if (t.name == name) return t;
        steps_.push_back(StepTotals{name});
        return steps_.back();
    }

    host::gx::Backend* inner_ = host::gx::GetBackend();
    CountingBackend counting_;
    GLuint queries_[2] = {};
    std::vector<StepTotals> steps_;
};

} // namespace viewcensus
