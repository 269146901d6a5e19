/*
 * Reads the StackMapTable and LocalVariableTypeTable info bytes into frames and rows whose code
 * offsets are numeric labels, and writes a StackMapTable back by asking a LabelPlace where each
 * frame's label now stands. A bounds-checked Reader carries a sticky ok flag, so a short buffer is
 * noticed after a run of reads rather than at each one. The stack map reader accepts bytes only if
 * writing its frames back at their own offsets gives the very same bytes, so an accepted table
 * round-trips unchanged while the code does not move. Frame offsets are stored as deltas from the
 * frame before, counted from -1, so the first delta is the absolute offset.
 */
#include "CodeTables.hpp"

namespace {

// Big-endian reader over `bytes`: past the end u1 returns 0 and clears ok, which never becomes
// true again, so callers test ok once after several reads.
struct Reader {
    const std::vector<unsigned char>& bytes;
    std::size_t at = 0;
    bool ok = true;

    unsigned u1()
    {
        if (at + 1 > bytes.size()) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
    // The high byte is read in its own statement because the two operands of `<<`/`|` have no
    // fixed order of evaluation; bytes 0x01 0x02 give 258.
    unsigned u2()
    {
        const unsigned high = u1();
        return high << 8 | u1();
    }
};

// Writes the low 16 bits big-endian and drops the rest: 0x12345 becomes 0x23 0x45.
void putU2(std::vector<unsigned char>& out, std::uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

// Tag 7 carries a u2 pool index and tag 8 a u2 code offset, kept as an offset label; other tags
// carry nothing. A tag above 8, or bytes that ran out, gives false.
bool readType(Reader& in, VerificationType& type)
{
    type.tag = static_cast<std::uint8_t>(in.u1());
    if (type.tag == 7)
        type.index = static_cast<std::uint16_t>(in.u2());
    else if (type.tag == 8)
        type.offset = offsetLabel(in.u2());
    return in.ok && type.tag <= 8;
}

// Reads up to `count` types and stops at the first that fails, so `types` may hold a partial list
// on false.
bool readTypes(Reader& in, unsigned count, std::vector<VerificationType>& types)
{
    for (unsigned i = 0; i < count && in.ok; ++i) {
        VerificationType type;
        if (!readType(in, type))
            return false;
        types.push_back(type);
    }
    return in.ok;
}

// Only a tag-8 type needs `place`; when its label names no place, `place` has filled error.text,
// error.at is set to the label's position, ok goes false and the output is left partial. The
// caller must check ok.
void writeTypes(const std::vector<VerificationType>& types, const LabelPlace& place, std::vector<unsigned char>& out,
                TableError& error, bool& ok)
{
    for (const VerificationType& type : types) {
        out.push_back(type.tag);
        if (type.tag == 7) {
            putU2(out, type.index);
        } else if (type.tag == 8) {
            std::uint32_t offset = 0;
            if (!place(type.offset, offset, error.text)) {
                error.at = type.offset.at;
                ok = false;
                return;
            }
            putU2(out, offset);
        }
    }
}

} // namespace

// The name is the offset in decimal (17 gives "17"), so the label matches the numeric label the
// text writes for that offset.
LabelRef offsetLabel(std::uint32_t offset)
{
    LabelRef label;
    label.numeric = true;
    label.value = offset;
    label.name = std::to_string(offset);
    return label;
}

bool readStackMapTable(const std::vector<unsigned char>& info, std::vector<FrameModel>& frames)
{
    frames.clear();
    Reader in{info};
    const unsigned count = in.u2();
    // Starting at -1 makes the first frame's offset equal its delta: deltas 5 then 3 give offsets
    // 5 and 5 + 1 + 3 = 9.
    std::int64_t previous = -1;
    for (unsigned i = 0; i < count && in.ok; ++i) {
        FrameModel frame;
        const unsigned type = in.u1();
        unsigned delta = 0;
        // Types 0-63 hold the delta in the tag itself and 64-127 hold it as tag - 64 with one
        // stack item; 128-246 are rejected; from 247 on the delta is a following u2.
        if (type <= 63) {
            frame.kind = FrameKind::Same;
            delta = type;
        } else if (type <= 127) {
            frame.kind = FrameKind::SameLocals1;
            delta = type - 64;
            if (!readTypes(in, 1, frame.stack))
                return false;
        } else if (type <= 246) {
            return false;
        } else {
            delta = in.u2();
            if (type == 247) {
                frame.kind = FrameKind::SameLocals1Extended;
                if (!readTypes(in, 1, frame.stack))
                    return false;
            } else if (type <= 250) {
                frame.kind = FrameKind::Chop;
                // Types 248, 249 and 250 chop 3, 2 and 1 locals.
                frame.chopped = static_cast<std::uint8_t>(251 - type);
            } else if (type == 251) {
                frame.kind = FrameKind::SameExtended;
            } else if (type <= 254) {
                frame.kind = FrameKind::Append;
                // Types 252, 253 and 254 append 1, 2 and 3 locals.
                if (!readTypes(in, type - 251, frame.locals))
                    return false;
            } else {
                frame.kind = FrameKind::Full;
                // The `||` finishes reading the locals before the stack's count is read, so the
                // two counts come from the bytes in order.
                if (!readTypes(in, in.u2(), frame.locals) || !readTypes(in, in.u2(), frame.stack))
                    return false;
            }
        }
        // Computed in 64 bits so the sum cannot wrap; an offset past 0xFFFF leaves the table
        // unread.
        const std::int64_t offset = previous + 1 + delta;
        if (offset > 0xFFFF)
            return false; // beyond any code; only the raw bytes keep it
        frame.at = offsetLabel(static_cast<std::uint32_t>(offset));
        previous = offset;
        frames.push_back(std::move(frame));
    }
    // A table that ran short or left bytes after its last frame is not accepted.
    if (!in.ok || in.at != info.size())
        return false;
    // Written back at the same offsets, the frames must give the same bytes.
    const LabelPlace same = [](const LabelRef& label, std::uint32_t& offset, std::string&) {
        offset = label.value;
        return true;
    };
    std::vector<unsigned char> again;
    TableError error;
    return writeStackMapTable(frames, same, again, error) && again == info;
}

// Each row is five u2 fields; only the start becomes a label, while the length stays a plain
// number of bytes.
bool readLocalVariableTypeTable(const std::vector<unsigned char>& info, std::vector<LocalVariableRow>& rows)
{
    rows.clear();
    Reader in{info};
    const unsigned count = in.u2();
    for (unsigned i = 0; i < count && in.ok; ++i) {
        LocalVariableRow row;
        row.start = offsetLabel(in.u2());
        row.length = in.u2();
        row.name = static_cast<std::uint16_t>(in.u2());
        row.descriptor = static_cast<std::uint16_t>(in.u2());
        row.slot = static_cast<std::uint16_t>(in.u2());
        rows.push_back(row);
    }
    return in.ok && in.at == info.size();
}

// Resolves each frame's label, requires offsets to rise strictly, and encodes each frame in its
// own kind, widening only where the delta no longer fits.
bool writeStackMapTable(const std::vector<FrameModel>& frames, const LabelPlace& place, std::vector<unsigned char>& out,
                        TableError& error)
{
    out.clear();
    putU2(out, static_cast<std::uint32_t>(frames.size()));
    std::int64_t previous = -1;
    bool ok = true;
    for (const FrameModel& frame : frames) {
        std::uint32_t offset = 0;
        if (!place(frame.at, offset, error.text)) {
            error.at = frame.at.at;
            return false;
        }
        // A first frame at offset 0 passes because previous starts at -1; two frames at one offset
        // fail here.
        if (offset <= previous) {
            error.at = frame.at.at;
            error.text = "frames must stand in the order of their offsets: " + std::to_string(offset) +
                         " does not follow " + std::to_string(previous);
            return false;
        }
        // previous 5 and offset 9 give delta 3.
        const std::uint32_t delta = static_cast<std::uint32_t>(offset - previous - 1);
        previous = offset;
        switch (frame.kind) {
        case FrameKind::Same:
            // A delta of 70 does not fit the tag, so it is written as 251 followed by 0x00 0x46.
            if (delta <= 63) {
                out.push_back(static_cast<unsigned char>(delta));
            } else {
                out.push_back(251);
                putU2(out, delta);
            }
            break;
        case FrameKind::SameLocals1:
            // Past 63 the one-stack-item frame takes the 247 form with a u2 delta.
            if (delta <= 63) {
                out.push_back(static_cast<unsigned char>(64 + delta));
            } else {
                out.push_back(247);
                putU2(out, delta);
            }
            writeTypes(frame.stack, place, out, error, ok);
            break;
        case FrameKind::SameLocals1Extended:
            out.push_back(247);
            putU2(out, delta);
            writeTypes(frame.stack, place, out, error, ok);
            break;
        case FrameKind::Chop:
            // Two chopped locals give tag 249.
            out.push_back(static_cast<unsigned char>(251 - frame.chopped));
            putU2(out, delta);
            break;
        case FrameKind::SameExtended:
            out.push_back(251);
            putU2(out, delta);
            break;
        case FrameKind::Append:
            // Two appended locals give tag 253.
            out.push_back(static_cast<unsigned char>(251 + frame.locals.size()));
            putU2(out, delta);
            writeTypes(frame.locals, place, out, error, ok);
            break;
        case FrameKind::Full:
        // A StackMapEntry frame is written in the full form.
        case FrameKind::StackMapEntry:
            out.push_back(255);
            putU2(out, delta);
            putU2(out, static_cast<std::uint32_t>(frame.locals.size()));
            writeTypes(frame.locals, place, out, error, ok);
            putU2(out, static_cast<std::uint32_t>(frame.stack.size()));
            writeTypes(frame.stack, place, out, error, ok);
            break;
        }
        // ok is false only when writeTypes met a label naming no place; `out` is then incomplete.
        if (!ok)
            return false;
    }
    return true;
}
