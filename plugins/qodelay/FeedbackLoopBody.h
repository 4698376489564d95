// The delay's feedback loop (read, filter, saturate, write, mix), generic over the vector type V
// that carries V::frames stereo frames: StereoFrame (one), Float4x2 and Float8 (four, in two SSE
// registers or one AVX register). No include guard and no includes: FeedbackLoop.h includes it
// once for each instruction set, into the namespace QO_FEEDBACK_LOOP_TARGET.

namespace qo::plugins::qodelay::QO_FEEDBACK_LOOP_TARGET
{

// The ramps' next values, one per frame of V.
template <typename V>
QO_ALWAYS_INLINE V nextFrames(HeldValue& gain) noexcept
{
    return V::all(gain.value);
}

template <typename V>
QO_ALWAYS_INLINE V nextFrames(Ramp& gain) noexcept
{
    float values[V::frames];
    for (float& value : values)
        value = gain.getNextValue();
    return V::ofFrames(values);
}

// The two filters in series, V::frames frames a step (see StateVariableFilter::Cascade), with
// their states in registers for the length of a loop.
template <typename V>
struct CascadeRun
{
    static constexpr int F = V::frames;
    static constexpr int stateRegisters = 4 / F;
    using Weights = core::StateVariableFilter::Cascade::Weights<F>;

    // The state frames (ic1 and ic2 of the first filter, then of the second), F to a register.
    V states[size_t(stateRegisters)];
    const Weights* weights;

    static QO_ALWAYS_INLINE CascadeRun start(const LoopParts& parts) noexcept
    {
        using core::StateVariableFilter;
        const float* first = StateVariableFilter::Cascade::statesOf(parts.tone);
        const float* second = StateVariableFilter::Cascade::statesOf(parts.lowCut);
        const Weights* w = &parts.cascade.weights<F>();
        if constexpr (F == 1)
            return {{V::load(first), V::load(first + 2), V::load(second), V::load(second + 2)}, w};
        else
            return {{V::of(core::Float4::load(first), core::Float4::load(second))}, w};
    }

    QO_ALWAYS_INLINE void end(const LoopParts& parts) const noexcept
    {
        using core::StateVariableFilter;
        float* first = StateVariableFilter::Cascade::statesOf(parts.tone);
        float* second = StateVariableFilter::Cascade::statesOf(parts.lowCut);
        if constexpr (F == 1)
        {
            states[0].store(first), states[1].store(first + 2);
            states[2].store(second), states[3].store(second + 2);
        }
        else
            states[0].low().store(first), states[0].high().store(second);
    }

    // F frames in, their outputs out.
    QO_ALWAYS_INLINE V step(V in) noexcept
    {
        const auto& w = core::loadedWhereUsed(weights)->w;
        const auto weight = [&w](int column, int row) QO_ALWAYS_INLINE_LAMBDA
        { return V::loadRegister(w[column][row]); };
        const auto fromStates = [&](int row) QO_ALWAYS_INLINE_LAMBDA
        {
            return V::mulAdd(weight(0, row), stateFrame<0>(), weight(1, row) * stateFrame<1>()) +
                   V::mulAdd(weight(2, row), stateFrame<2>(), weight(3, row) * stateFrame<3>());
        };
        const auto fromInputs = [&](int row) QO_ALWAYS_INLINE_LAMBDA
        {
            if constexpr (F == 1)
                return weight(4, row) * in;
            else
                return V::mulAdd(weight(4, row), in.template frame<0>(),
                                 weight(5, row) * in.template frame<1>()) +
                       V::mulAdd(weight(6, row), in.template frame<2>(),
                                 weight(7, row) * in.template frame<3>());
        };
        // The inputs' share first: it is ready before the states are.
        V next[size_t(stateRegisters)];
        for (int r = 0; r < stateRegisters; ++r)
            next[r] = fromInputs(r);
        const V out = fromInputs(stateRegisters) + fromStates(stateRegisters);
        for (int r = 0; r < stateRegisters; ++r)
            next[r] = next[r] + fromStates(r);
        for (int r = 0; r < stateRegisters; ++r)
            states[r] = next[r];
        return out;
    }

private:
    template <int k>
    QO_ALWAYS_INLINE V stateFrame() const noexcept
    {
        return states[k / F].template frame<k % F>();
    }
};

// The Lagrange sum of V::frames successive reads whose newest frames start at x (see
// FadingDelayLine's ReadPoint::take), w weighing the newest first.
template <typename V>
QO_ALWAYS_INLINE V lagrangeRead(const float* x, const V (&w)[4]) noexcept
{
    return V::mulAdd(w[0], V::load(x), w[1] * V::load(x - 2)) +
           V::mulAdd(w[2], V::load(x - 4), w[3] * V::load(x - 6));
}

template <typename V>
QO_ALWAYS_INLINE void broadcastWeights(V (&to)[4], const float* weights) noexcept
{
    for (int k = 0; k < 4; ++k)
        to[k] = V::all(weights[k]);
}

// V::frames frames read from each kind of line, with the read weights across registers.
template <typename V, typename Line>
struct Reader;

template <typename V>
struct Reader<V, core::StereoDelayLine::SteadyRun>
{
    V w[4];

    explicit QO_ALWAYS_INLINE Reader(const core::StereoDelayLine::SteadyRun& run) noexcept
    {
        broadcastWeights(w, run.tap.weights);
    }

    QO_ALWAYS_INLINE V read(core::StereoDelayLine::SteadyRun& run) noexcept
    {
        return lagrangeRead(run.takeReads(V::frames), w);
    }
};

template <typename V>
struct Reader<V, core::StereoDelayLine::FadeRun>
{
    V from[4], to[4];

    explicit QO_ALWAYS_INLINE Reader(const core::StereoDelayLine::FadeRun& run) noexcept
    {
        broadcastWeights(from, run.from.weights);
        broadcastWeights(to, run.to.weights);
    }

    // The equal-power fade between the two read points.
    QO_ALWAYS_INLINE V read(core::StereoDelayLine::FadeRun& run) noexcept
    {
        const V leaving = lagrangeRead(run.takeFromReads(V::frames), from);
        const V arriving = lagrangeRead(run.takeToReads(V::frames), to);
        const std::size_t at = run.takeCurves(V::frames);
        return V::mulAdd(leaving, V::load(run.fadeOut + at), arriving * V::load(run.fadeIn + at));
    }
};

template <typename V>
struct Reader<V, ChangingLine>
{
    static_assert(V::frames == 1, "the line's full read takes one frame at a time");
    explicit Reader(const ChangingLine&) noexcept {}
    QO_ALWAYS_INLINE V read(ChangingLine& line) noexcept { return line.read(); }
};

// V::frames frames into the line, in one store where they lie side by side.
template <typename V, typename Line>
QO_ALWAYS_INLINE void writeFrames(Line& line, V frames) noexcept
{
    if constexpr (V::frames == 1)
        line.write(frames);
    else
    {
        if (float* to = line.takeWrites(V::frames))
        {
            frames.store(to);
            return;
        }
        float each[2 * V::frames];
        frames.store(each);
        for (int k = 0; k < V::frames; ++k)
            line.write(core::StereoFrame::load(each + 2 * k));
    }
}

// y = drive * (blend * tanh(x / drive) + (1 - blend) * x / drive clamped to [-1, 1]); with the
// prepared drive and blend of 1, a plain tanh, the only form the wider types run.
template <typename V, bool plainTanh>
QO_ALWAYS_INLINE V saturate(V value, const LoopParts& parts) noexcept
{
    if constexpr (plainTanh)
        return core::fastTanh(value);
    else
    {
        static_assert(V::frames == 1, "the general saturator runs a frame at a time");
        const float drive = parts.saturationDrive, blend = parts.saturationBlend;
        const auto general = [drive, blend](float v)
        {
            const float x = v / drive;
            return drive * (blend * core::fastTanh(x) + (1.0f - blend) * std::clamp(x, -1.0f, 1.0f));
        };
        return core::StereoFrame::of(general(value.left()), general(value.right()));
    }
}

// The loop over n frames of the buffer (right == left for a mono buffer, whose one channel feeds
// both lines), V::frames at a time; the frames left over go through the loop of one frame. The
// line comes and goes by value and the filters' states, the ramps and the last saturated frame
// live in locals for the loop's length: the compiler cannot tell that stores into the audio
// buffer leave the members alone, and would otherwise reload and store them around every step,
// which puts memory latency into the recursion. Inline for the caller that runs a lone frame
// (hosts that split blocks at every automation point), where a call and its copies of the line
// would cost more than the frame; run below is the same out of line.
template <typename V, bool pingpong, bool stereo, bool plainTanh, typename Line, typename Gain>
QO_ALWAYS_INLINE Line loop(Line line, float* left, float* right, int n, Gain& feedbackGain, Gain& mixGain,
                           const LoopParts& parts) noexcept;

template <typename V, bool pingpong, bool stereo, bool plainTanh, typename Line, typename Gain>
Line run(Line line, float* left, float* right, int n, Gain& feedbackGain, Gain& mixGain,
         const LoopParts& parts) noexcept
{
    return loop<V, pingpong, stereo, plainTanh>(line, left, right, n, feedbackGain, mixGain, parts);
}

template <typename V, bool pingpong, bool stereo, bool plainTanh, typename Line, typename Gain>
QO_ALWAYS_INLINE Line loop(Line line, float* left, float* right, int n, Gain& feedbackGain, Gain& mixGain,
                           const LoopParts& parts) noexcept
{
    constexpr int F = V::frames;
    auto feedback = feedbackGain;
    auto mix = mixGain;
    auto filters = CascadeRun<V>::start(parts);
    Reader<V, Line> reader(line);
    // Saturated outputs of the last step; the frame before the next write last.
    V saturated = V::fromFrame(core::StereoFrame::of(parts.lastLeft, parts.lastRight));

    // What the line takes in: the input (in ping-pong its mid, on the left only) and the
    // saturated frame before, weighed by the feedback (in ping-pong from the other side, and the
    // step to the right without gain: it is applied on the way back). So a delay of D repeats at
    // D, 2D + 1, 3D + 2, ... A NaN or infinite input enters the line as silence: once inside, it
    // would circulate through the feedback and the filters' states for good.
    const auto lineInput = [](V in, V fb, V before) QO_ALWAYS_INLINE_LAMBDA
    {
        if constexpr (pingpong)
        {
            const V mid = (in + in.swapChannels()) * V::channels(0.5f, 0.0f);
            const V gain = V::mulAdd(fb, V::channels(1.0f, 0.0f), V::channels(0.0f, 1.0f));
            return V::mulAdd(gain, before.swapChannels(), mid).finiteOrZero();
        }
        else
            return V::mulAdd(fb, before, in).finiteOrZero();
    };
    const auto input = [&](int i) QO_ALWAYS_INLINE_LAMBDA { return V::loadChannels(left + i, right + i); };
    // (1 - w) x the input + w x the repeat.
    const auto output = [&](int i, V in, V s) QO_ALWAYS_INLINE_LAMBDA
    {
        // In this form, not in + w (s - in): an infinite input with the mix at 0 comes out as it
        // went in. A held mix's 1 - w is worked out once for the loop.
        const V w = nextFrames<V>(mix);
        const V out = V::mulAdd(w, s, (V::all(1.0f) - w) * in);
        if constexpr (stereo)
            out.storeChannels(left + i, right + i);
        else
            out.storeLeft(left + i);
    };

    int i = 0;
    if constexpr (F == 1)
    {
        // A frame's write needs only the frame before, so it goes first: that serves delays
        // below two samples and the line's full read, which reads relative to the last write.
        for (; i < n; ++i)
        {
            const V in = input(i);
            writeFrames(line, lineInput(in, nextFrames<V>(feedback), saturated));
            saturated = saturate<V, plainTanh>(filters.step(reader.read(line)), parts);
            output(i, in, saturated);
        }
    }
    else
    {
        // The feedback closes only after the shortest read delay, so a step reads its frames
        // before it writes any of them.
        const auto filterNext = [&]() QO_ALWAYS_INLINE_LAMBDA { return filters.step(reader.read(line)); };
        const auto finish = [&](int at, V filtered) QO_ALWAYS_INLINE_LAMBDA
        {
            const V in = input(at);
            const V fb = nextFrames<V>(feedback);
            const V s = saturate<V, plainTanh>(filtered, parts);
            writeFrames(line, lineInput(in, fb, V::frameBefore(saturated, s)));
            saturated = s;
            output(at, in, s);
        };
        // Where reads may run a step further ahead, each step filters the frames after the ones
        // it finishes: the saturator's long chain of dependent steps then runs beside the next
        // reads and filter steps instead of after them.
        if (n >= 2 * F && line.readAheadLimit() >= 2 * F - 1)
        {
            V filtered = filterNext();
            for (; i + 2 * F <= n; i += F)
            {
                const V next = filterNext();
                finish(i, filtered);
                filtered = next;
            }
            finish(i, filtered);
            i += F;
        }
        for (; i + F <= n; i += F)
            finish(i, filterNext());
    }

    filters.end(parts);
    feedbackGain = feedback;
    mixGain = mix;
    const core::StereoFrame last = saturated.lastFrame();
    parts.lastLeft = last.left();
    parts.lastRight = last.right();
    if constexpr (F > 1)
        if (i < n)
            return run<core::StereoFrame, pingpong, stereo, plainTanh>(line, left + i, right + i, n - i,
                                                                       feedbackGain, mixGain, parts);
    return line;
}

} // namespace qo::plugins::qodelay::QO_FEEDBACK_LOOP_TARGET
