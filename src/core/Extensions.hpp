#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Random.hpp"
#include "platform/ui/UnityEvent.hpp"

namespace bw {

// Small shared operations used across the game.
struct Extensions {
    // The decimal 32-bit integer in `value`, or errVal when it is not one.
    static int ToInt(std::string_view value, int errVal);

    // Afterwards the event has exactly this one handler.
    static void SetListener(UnityEvent& event, std::function<void()> handler) {
        event.RemoveAllListeners();
        event.AddListener(std::move(handler));
    }
    template <class T>
    static void SetListener(UnityEventT<T>& event, std::function<void(T)> handler) {
        event.RemoveAllListeners();
        event.AddListener(std::move(handler));
    }

    // The shared shuffling generator of the current App: created once per App, never reseeded.
    static Random& rng();

    // Fisher-Yates from the end; lists of 0 or 1 elements draw nothing.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        size_t n = list.size();
        if (n < 2) return;
        Random& r = rng();
        while (n > 1) {
            size_t k = static_cast<size_t>(r.Range(0, static_cast<int>(n)));
            --n;
            std::swap(list[k], list[n]);
        }
    }

    // A lazy view of row `row` of a row-major two-dimensional array of `columns` columns.
    template <class T>
    class RowView {
    public:
        RowView(const T* data, size_t columns) : data_(data), columns_(columns) {}
        const T* begin() const { return data_; }
        const T* end() const { return data_ + columns_; }
        size_t size() const { return columns_; }

    private:
        const T* data_;
        size_t columns_;
    };
    template <class T>
    struct Array2D {
        size_t rows = 0, columns = 0;
        std::vector<T> cells;  // row-major
        Array2D() = default;
        Array2D(size_t r, size_t c) : rows(r), columns(c), cells(r * c) {}
        T& at(size_t r, size_t c) { return cells[r * columns + c]; }
        const T& at(size_t r, size_t c) const { return cells[r * columns + c]; }
    };
    // Every element array[row, j] in column order; an empty view when row is out of range.
    template <class T>
    static RowView<T> SliceRow(const Array2D<T>& array, int row) {
        if (row < 0 || static_cast<size_t>(row) >= array.rows) return RowView<T>(nullptr, 0);
        return RowView<T>(array.cells.data() + static_cast<size_t>(row) * array.columns, array.columns);
    }
};

}  // namespace bw
