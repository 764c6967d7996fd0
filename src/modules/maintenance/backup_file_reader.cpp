/*
 * Streams a backup file through nlohmann's SAX parser and turns the events into BackupVisitor
 * calls, holding one row at a time. BoundedFileBuf feeds the parser in blocks, while Handler
 * tracks the nesting depth to know which part of the layout it is in. The two share the mark:
 * Handler moves it as events arrive, and the buffer measures its size bound from there. Failures
 * leave as exceptions, including those thrown by the visitor.
 */
#include "modules/maintenance/backup_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <streambuf>
#include <system_error>

#include "pkg/response/json.h"
#include "pkg/utils/error.h"

namespace rovalt::service {
namespace {

// The shift rounds down, so 1572864 bytes are shown as 1 MiB.
std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

Error Invalid(const std::string& cause) { return Error("format backup tidak valid: " + cause); }

// Reads the file in large blocks and refuses to go further than the value bound past the last
// mark: the parser's token buffer is the only thing that grows between two SAX events, so this
// bounds it (to the limit plus one block).
class BoundedFileBuf : public std::streambuf {
 public:
  // The block is allocated before the file is opened, so a failed allocation cannot leave a
  // descriptor open. If the open fails, the destructor does not run and there is nothing to close.
  BoundedFileBuf(const std::string& path, uint64_t limit) : limit_(limit), buf_(kBlock) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      throw Error("gagal membaca berkas backup: " +
                  std::error_code(errno, std::generic_category()).message());
    }
  }
  ~BoundedFileBuf() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Bytes fetched from disk less those still unread in the block: with 1048576 read and 1000000
  // left, 48576 have been consumed.
  uint64_t Consumed() const { return read_ - static_cast<uint64_t>(egptr() - gptr()); }
  void Mark() { mark_ = Consumed(); }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // The block is used up at this point, so the difference is what the parser took since the last
    // event. The test comes before the read and lets exact equality pass, which is why one more
    // block can go over the limit.
    if (read_ - mark_ > limit_) throw Error("nilai di berkas backup melebihi batas " + MiB(limit_));
    ssize_t n;
    // A read interrupted by a signal before any data arrived fails with EINTR and is simply
    // repeated.
    do {
      n = ::read(fd_, buf_.data(), buf_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      throw Error("gagal membaca berkas backup: " +
                  std::error_code(errno, std::generic_category()).message());
    }
    if (n == 0) return traits_type::eof();
    read_ += static_cast<uint64_t>(n);
    setg(buf_.data(), buf_.data(), buf_.data() + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  int fd_ = -1;
  uint64_t limit_;
  uint64_t read_ = 0;
  uint64_t mark_ = 0;
  std::vector<char> buf_;
};

// The SAX side of nlohmann's parser. Depths: 1 inside the root object, then (kTables) 2 inside a
// table's array and 3 inside a row; (kEntries) 2 inside an entry, 3 inside its rows, 4 in a row.
class Handler {
 public:
  Handler(BackupLayout layout, const BackupReadLimits& limits, BackupVisitor& v, BoundedFileBuf& buf)
      : layout_(layout), limits_(limits), v_(v), buf_(buf) {
    // This is the depth of the array that holds the rows. A row object may open only here, and its
    // columns are read one level deeper.
    row_depth_ = layout == BackupLayout::kTables ? 2 : 3;
  }

  bool null() { return Scalar(BackupScalar{BackupScalar::Kind::kNull, {}}); }
  bool boolean(bool b) { return Scalar(BackupScalar{BackupScalar::Kind::kBool, b ? "1" : "0"}); }
  bool number_integer(int64_t n) {
    return Scalar(BackupScalar{BackupScalar::Kind::kNumber, std::to_string(n)});
  }
  bool number_unsigned(uint64_t n) {
    return Scalar(BackupScalar{BackupScalar::Kind::kNumber, std::to_string(n)});
  }
  // The source text is kept instead of the double, so 0.10 stays 0.10 and digits beyond double
  // precision are not lost.
  bool number_float(double, const std::string& text) {
    return Scalar(BackupScalar{BackupScalar::Kind::kNumber, text});
  }
  bool string(std::string& s) {
    // The statement is taken out here because Scalar refuses any value that stands directly in an
    // entry.
    if (InEntry() && pending_ == "ddl") {
      buf_.Mark();
      pending_.clear();
      v_.Ddl(std::move(s));
      return true;
    }
    return Scalar(BackupScalar{BackupScalar::Kind::kString, std::move(s)});
  }
  bool binary(nlohmann::json::binary_t&) { throw Invalid("nilai biner tidak didukung"); }

  bool start_object(std::size_t) {
    buf_.Mark();
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    if (depth_ == 1 && layout_ == BackupLayout::kEntries) {
      depth_ = 2;
      // The flags guard against repeated keys within one entry, so they start afresh for each.
      saw_ddl_ = saw_rows_ = false;
      v_.Begin(member_);
      return true;
    }
    if (depth_ == row_depth_) {
      depth_ = row_depth_ + 1;
      // The visitor got the previous row by mutable reference and may have moved parts out of it;
      // clearing brings it back to a known state.
      row_.clear();
      row_bytes_ = 0;
      return true;
    }
    throw Invalid(Where() + ": objek tidak diharapkan");
  }

  bool end_object() {
    buf_.Mark();
    if (depth_ == row_depth_ + 1) {
      depth_ = row_depth_;
      // A row is complete only at its closing brace. The reference handed out is good until the
      // next row opens and clears it.
      v_.Row(row_);
      return true;
    }
    if (depth_ == 2 && layout_ == BackupLayout::kEntries) {
      depth_ = 1;
      v_.End();
      return true;
    }
    depth_ = 0;  // the root
    return true;
  }

  bool start_array(std::size_t) {
    buf_.Mark();
    if (depth_ == 1 && layout_ == BackupLayout::kTables) {
      depth_ = 2;
      // This layout has no object around the rows, so one bracket stands for both the table and
      // its rows. end_array mirrors it with EndRows and then End.
      v_.Begin(member_);
      v_.BeginRows();
      return true;
    }
    if (InEntry() && pending_ == "rows") {
      pending_.clear();
      depth_ = 3;
      v_.BeginRows();
      return true;
    }
    if (depth_ == 0) throw Invalid("isi berkas harus berupa objek JSON");
    throw Invalid(Where() + ": array tidak diharapkan");
  }

  bool end_array() {
    buf_.Mark();
    if (depth_ == 2 && layout_ == BackupLayout::kTables) {
      depth_ = 1;
      v_.EndRows();
      v_.End();
      return true;
    }
    // start_array lets no other array through, so the depth here was 3.
    depth_ = 2;  // an entry's rows
    v_.EndRows();
    return true;
  }

  bool key(std::string& k) {
    buf_.Mark();
    if (depth_ == 1) {
      // Counted before the comparison: with a limit of 100000, the 100000th member passes and the
      // next one is refused. Begin is not called until the member's value opens.
      if (++entries_ > limits_.entries) {
        throw Error("berkas backup melebihi batas " + std::to_string(limits_.entries) + " entri");
      }
      member_ = k;
      return true;
    }
    if (InEntry()) {
      if (k == "ddl") {
        // saw_rows_ is tested as well because the order matters: a restore creates the table from
        // the statement before the first row arrives.
        if (saw_ddl_ || saw_rows_) throw Invalid("entri " + member_ + ": `ddl` harus muncul sekali, sebelum `rows`");
        saw_ddl_ = true;
      } else if (k == "rows") {
        if (saw_rows_) throw Invalid("entri " + member_ + ": `rows` muncul dua kali");
        saw_rows_ = true;
      } else {
        throw Invalid("entri " + member_ + ": kunci tidak dikenal: " + k);
      }
      pending_ = k;
      return true;
    }
    // A row's column.
    if (row_.size() >= limits_.row_keys) {
      throw Error("baris di berkas backup melebihi batas " + std::to_string(limits_.row_keys) +
                  " kolom");
    }
    // Column names count towards the row's size too; the total is compared with the limit when the
    // value arrives in Scalar.
    row_bytes_ += k.size();
    // Adds the column with a null placeholder. In JSON the value directly follows its key, so
    // Scalar can fill in the last element.
    row_.emplace_back(std::move(k), BackupScalar{});
    return true;
  }

  // Malformed JSON arrives here, and throwing gives it the same message prefix as a layout error.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    throw Invalid(ex.what());
  }

 private:
  bool InEntry() const { return layout_ == BackupLayout::kEntries && depth_ == 2; }

  std::string Where() const {
    return (layout_ == BackupLayout::kTables ? "tabel " : "entri ") + member_;
  }

  // Accepts a value only as a row's column. At any other depth it just picks the message that fits
  // the place.
  bool Scalar(BackupScalar&& value) {
    buf_.Mark();
    if (depth_ == row_depth_ + 1) {
      row_bytes_ += value.text.size();
      if (row_bytes_ > limits_.value_bytes) {
        throw Error("baris di berkas backup melebihi batas " + MiB(limits_.value_bytes));
      }
      row_.back().second = std::move(value);
      return true;
    }
    if (depth_ == 0) throw Invalid("isi berkas harus berupa objek JSON");
    // A `ddl` that is null, a number or a boolean ends here, as does a `rows` holding a plain
    // value.
    if (InEntry()) {
      throw Invalid("entri " + member_ + ": `" + pending_ + "` " +
                    (pending_ == "ddl" ? "harus berupa teks" : "harus berupa array"));
    }
    if (depth_ == 1) {
      throw Invalid(Where() + (layout_ == BackupLayout::kTables ? ": harus berupa array baris"
                                                               : ": harus berupa objek"));
    }
    throw Invalid(Where() + ": setiap baris harus berupa objek");
  }

  BackupLayout layout_;
  const BackupReadLimits& limits_;
  BackupVisitor& v_;
  BoundedFileBuf& buf_;
  int depth_ = 0;
  int row_depth_;
  size_t entries_ = 0;
  std::string member_;
  std::string pending_;  // the entry key whose value comes next
  bool saw_ddl_ = false, saw_rows_ = false;
  BackupRow row_;
  uint64_t row_bytes_ = 0;
};

}  // namespace

void ReadBackupFile(const std::string& path, BackupLayout layout, const BackupReadLimits& limits,
                    BackupVisitor& visitor) {
  // The buffer, stream and handler live in this frame, so the file is closed even when an
  // exception from the visitor passes through. The handler keeps references to the limits, visitor
  // and buffer, which outlive it here.
  BoundedFileBuf buf(path, limits.value_bytes);
  std::istream in(&buf);
  Handler handler(layout, limits, visitor, buf);
  // The returned bool is not needed, because the callbacks either return true or throw.
  nlohmann::json::sax_parse(in, &handler);
}

}  // namespace rovalt::service
