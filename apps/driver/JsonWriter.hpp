#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace bw::driver {

// Text appended through a pointer: a trace line is thousands of small pieces, and std::string takes each
// through a call that checks, copies and terminates. The bytes stay until clear(), which keeps the memory.
class TextBuffer {
public:
    std::string_view view() const { return {data_.get(), size_}; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

    // Room for `n` more bytes at the returned pointer; commit() then takes what was written up to `end`.
    char* room(size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_.get() + size_;
    }
    void commit(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }

    TextBuffer& operator+=(std::string_view text) {
        char* p = room(text.size());
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        size_ += text.size();
        return *this;
    }
    TextBuffer& operator+=(char c) {
        *room(1) = c;
        ++size_;
        return *this;
    }

private:
    void grow(size_t n);

    std::unique_ptr<char[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

// Appends one JSON document to a text, commas and escapes handled: for traces written every frame, so it
// neither allocates beyond the text's growth nor parses a format at run time.
//
//   JsonWriter w(line);
//   w.beginObject().key("frame").value(3).key("device").value(name).endObject();
class JsonWriter {
public:
    explicit JsonWriter(TextBuffer& out) : out_(out) {}

    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }
    // A key written in the code. Its text is checked when the program is built, so writing it is one copy: the
    // trace writes some twenty keys per soldier per device frame, and escaping them was a tenth of a match's CPU.
    class Literal {
    public:
        template <size_t N>
        consteval Literal(const char (&text)[N]) : text_(text, N - 1) {
            for (char c : text_)
                if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 0x80)
                    throw "a key written in the code must need no escaping";
        }
        std::string_view text() const { return text_; }

    private:
        std::string_view text_;
    };
    // Inline, so that the key's length is known where it is written and the copy is a few moves.
    [[gnu::always_inline]] JsonWriter& key(Literal name) {
        const std::string_view text = name.text();
        char* p = separate(out_.room(text.size() + 4));
        *p++ = '"';
        std::memcpy(p, text.data(), text.size());
        p += text.size();
        *p++ = '"';
        *p++ = ':';
        out_.commit(p);
        afterKey_ = true;
        return *this;
    }

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(bool b);
    JsonWriter& value(int64_t n);
    JsonWriter& value(int n) { return value(static_cast<int64_t>(n)); }
    JsonWriter& value(uint64_t n);
    // A number with four decimals ("1.5000"), as positions are traced; the digits are exactly those of
    // printf's "%.4f" (the exact binary value, rounded half to even).
    JsonWriter& fixed4(double x);
    JsonWriter& fixed4(float x);
    // Three decimals ("192.000"), as times of a match are traced.
    JsonWriter& fixed3(float x);

    // `text` as a JSON string body: quotes, backslashes and control characters escaped, each byte that is not
    // well-formed UTF-8 replaced by U+FFFD.
    static void escape(std::string_view text, TextBuffer& out);

private:
    JsonWriter& open(char c);
    JsonWriter& close(char c);
    // The comma an element needs before it, if any, written at `p`; returns the end.
    char* separate(char* p) {
        if (afterKey_) afterKey_ = false;
        else if (needComma_) *p++ = ',';
        needComma_ = true;
        return p;
    }
    template <int Decimals>
    JsonWriter& fixed(double x);
    template <class Integer>
    JsonWriter& integer(Integer n);

    TextBuffer& out_;
    bool needComma_ = false;
    bool afterKey_ = false;
};

}  // namespace bw::driver
