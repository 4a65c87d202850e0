#pragma once

// Scripted controls for the window's handlers: check boxes with set values and a view that
// keeps what is written and returns it. Every call (box reads included) goes into one log
// in the order made, and any call can be made to fail.

#include "model/Errors.h"
#include "programs/demo/Form1Controls.h"

#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

namespace morvex::test {

enum class Op { Box, Get, Set, Invoke, End };

struct Call {
    Call(Op op, long target, Variant value = {}, std::vector<Variant> arguments = {})
        : op(op), target(target), value(std::move(value)), arguments(std::move(arguments))
    {
    }

    Op op = Op::Get;
    long target = 0; // a Control for Box, a DispId otherwise
    Variant value;   // written by Set, returned by Get (when it did not fail)
    std::vector<Variant> arguments;
    int occurrence = 1; // 1 for the first call with this op and target, 2 for the next...
    bool failed = false;

    // Compares what was asked for; occurrence and failure are for the scripts.
    friend bool operator==(const Call& a, const Call& b)
    {
        return a.op == b.op && a.target == b.target && a.value == b.value && a.arguments == b.arguments;
    }
    friend std::ostream& operator<<(std::ostream& out, const Call& call)
    {
        static const char* const names[] = {"box", "get", "set", "invoke", "end"};
        out << names[static_cast<int>(call.op)] << "(" << call.target;
        if (call.op == Op::Set || (call.op == Op::Get && !call.value.isEmpty()))
            out << ", " << call.value.describe();
        for (const Variant& a : call.arguments)
            out << ", " << a.describe();
        return out << (call.failed ? ") failed" : ")");
    }
};

inline Call box(Control c) { return {Op::Box, static_cast<long>(c)}; }
inline Call get(DispId id, Variant returned = {}) { return {Op::Get, id, std::move(returned)}; }
inline Call set(DispId id, Variant written) { return {Op::Set, id, std::move(written)}; }
inline Call invoke(DispId id, std::vector<Variant> arguments) { return {Op::Invoke, id, {}, std::move(arguments)}; }

class ScriptedForm final : public Form1Controls, private Dispatch {
public:
    using FailRule = std::function<bool(const Call&)>;

    std::vector<Call> log;
    std::map<Control, int> boxes;     // unset boxes read 0
    std::map<DispId, Variant> values; // unset properties read as empty
    FailRule fails;                   // a call it accepts raises a ComponentError
    std::function<void(const Call&)> onCall; // sees each call as it is made
    bool ended = false;

    // Makes every call with this op and target fail, or only its n-th occurrence.
    void failOn(Op op, long target, int occurrence = 0)
    {
        FailRule before = fails;
        fails = [=](const Call& c) {
            return (before && before(c)) ||
                   (c.op == op && c.target == target && (occurrence == 0 || c.occurrence == occurrence));
        };
    }

    // The calls made, without the values a Get returned (to compare with get(id)).
    std::vector<Call> asked() const
    {
        std::vector<Call> result = log;
        for (Call& c : result)
            if (c.op == Op::Get)
                c.value = {};
        return result;
    }

    // Forgets the calls so far (occurrences count from 1 again).
    void clearLog()
    {
        log.clear();
        m_counts.clear();
    }

    double number(DispId id) const { return values.at(id).asDouble(); }

    int checkBoxValue(Control c) override
    {
        record({Op::Box, static_cast<long>(c)});
        const auto it = boxes.find(c);
        return it == boxes.end() ? 0 : it->second;
    }
    Dispatch& view() override { return *this; }
    void endProgram() override
    {
        record({Op::End, 0});
        ended = true;
    }

private:
    Variant getProperty(DispId id) override
    {
        Call& call = record({Op::Get, id});
        const auto it = values.find(id);
        call.value = it == values.end() ? Variant() : it->second;
        return call.value;
    }
    void setProperty(DispId id, const Variant& value) override
    {
        record({Op::Set, id, value});
        values[id] = value;
    }
    Variant invoke(DispId id, std::span<const Variant> arguments) override
    {
        record({Op::Invoke, id, {}, {arguments.begin(), arguments.end()}});
        return {};
    }

    // Logs the call, then raises if the script says this call fails.
    Call& record(Call call)
    {
        call.occurrence = ++m_counts[{call.op, call.target}];
        log.push_back(std::move(call));
        Call& logged = log.back();
        if (onCall)
            onCall(logged);
        if (fails && fails(logged)) {
            logged.failed = true;
            throw ComponentError("scripted failure of " + describe(logged));
        }
        return logged;
    }
    static std::string describe(const Call& call)
    {
        std::ostringstream out;
        out << call;
        return out.str();
    }

    std::map<std::pair<Op, long>, int> m_counts;
};

} // namespace morvex::test
