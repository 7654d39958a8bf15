#include "sim/state_json.h"

#include <array>
#include <string_view>

#include "state/digest.h"
#include "state/fields.h"
#include "state/state.h"
#include "sim/json_text.h"

namespace sim {
namespace {

// Members are written as `"name":value`, separated by `separator`.
class ObjectWriter {
public:
    explicit ObjectWriter(std::string& out, std::string_view separator = ",")
        : out_(out), separator_(separator) {}
    void key(std::string_view name) {
        if (!first_) out_ += separator_;
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }
    void number(std::string_view name, std::int64_t value) {
        key(name);
        appendJsonInt(out_, value);
    }

private:
    std::string& out_;
    std::string_view separator_;
    bool first_ = true;
};

// A plain value of the record as JSON.
void appendValue(std::string& out, int value) { appendJsonInt(out, value); }
void appendValue(std::string& out, Flag value) { appendJsonInt(out, value); }
void appendValue(std::string& out, char value) { appendJsonChar(out, value); }
void appendValue(std::string& out, float value) { appendJsonFloat(out, value); }
void appendValue(std::string& out, const std::string& value) { appendJsonString(out, value); }

// An object's members are its played fields, in the list's order but taken
// in three passes: its plain values, then its tables (one item per line),
// then its sparse lists (only the items that are set).
enum class Pass { values, tables, lists };

template <PlainValue T>
Pass passOf(const T&) {
    return Pass::values;
}
template <FieldRecord Record, std::size_t N>
Pass passOf(const std::array<Record, N>&) {
    return Pass::tables;
}
Pass passOf(const std::array<Shot, kShotsPerTower>&) { return Pass::lists; }
Pass passOf(const EffectGrid&) { return Pass::lists; }

template <FieldRecord Record>
void appendObject(std::string& out, const Record& record);

// A JSON array with one item per line.
template <typename Table, typename AppendItem>
void appendTable(std::string& out, const Table& table, AppendItem appendItem) {
    out += "[\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        appendItem(out, table[i]);
        out += i + 1 < table.size() ? ",\n" : "\n";
    }
    out += ']';
}

// Sparse lists: each item that is set as [index...,values...].
class SparseList {
public:
    explicit SparseList(std::string& out) : out_(out) { out_ += '['; }
    void end() { out_ += ']'; }
    // Opens an item; its values follow.
    void item() {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '[';
        firstInItem_ = true;
    }
    template <class T>
    void value(const T& value) {
        if (!firstInItem_) out_ += ',';
        firstInItem_ = false;
        appendValue(out_, value);
    }
    void endItem() { out_ += ']'; }

private:
    std::string& out_;
    bool first_ = true;
    bool firstInItem_ = true;
};

// A tower's shots in flight: the slot, then the shot's fields but the flag
// that says it flies.
void appendList(std::string& out, const std::array<Shot, kShotsPerTower>& shots) {
    SparseList list(out);
    for (int i = 0; i < kShotsPerTower; ++i) {
        const Shot& shot = shots[i];
        if (!shot.active) continue;
        list.item();
        list.value(i);
        forEachField(shot, [&](auto, const auto& value) {
            if (static_cast<const void*>(&value) != &shot.active) list.value(value);
        });
        list.endItem();
    }
    list.end();
}

// The effect codes that are not 0: row, column, code.
void appendList(std::string& out, const EffectGrid& grid) {
    SparseList list(out);
    for (int r = 0; r < kEffectRows; ++r) {
        for (int c = 0; c < kEffectCols; ++c) {
            if (grid[r][c] == 0) continue;
            list.item();
            list.value(r);
            list.value(c);
            list.value(grid[r][c]);
            list.endItem();
        }
    }
    list.end();
}

class Members {
public:
    Members(std::string& out, ObjectWriter& writer, Pass pass) : out_(out), writer_(writer), pass_(pass) {}

    template <FieldUse Use, class T>
    void operator()(Field<Use> field, const T& value) const {
        if constexpr (Use == FieldUse::played) {
            if (passOf(value) != pass_) return;
            writer_.key(field.name);
            append(value);
        }
    }

private:
    template <PlainValue T>
    void append(const T& value) const {
        appendValue(out_, value);
    }
    template <FieldRecord Record, std::size_t N>
    void append(const std::array<Record, N>& table) const {
        appendTable(out_, table, appendObject<Record>);
    }
    void append(const std::array<Shot, kShotsPerTower>& shots) const { appendList(out_, shots); }
    void append(const EffectGrid& grid) const { appendList(out_, grid); }

    std::string& out_;
    ObjectWriter& writer_;
    Pass pass_;
};

template <FieldRecord Record>
void appendMembers(std::string& out, ObjectWriter& writer, const Record& record) {
    for (Pass pass : {Pass::values, Pass::tables, Pass::lists}) forEachField(record, Members(out, writer, pass));
}

template <FieldRecord Record>
void appendObject(std::string& out, const Record& record) {
    out += '{';
    ObjectWriter w(out);
    appendMembers(out, w, record);
    out += '}';
}

}  // namespace

std::string stateJson(std::int64_t ticks, long reads) {
    std::string out;
    out.reserve(256 * 1024);
    out += "{\n";
    ObjectWriter top(out, ",\n");  // one top-level member per line
    top.number("tick", ticks);
    top.number("reads", reads);
    top.key("digest");
    appendJsonString(out, digestText(gameDigest()));
    appendMembers(out, top, game);
    out += "\n}\n";
    return out;
}

}  // namespace sim
