#include "driver/output_file.h"

#include "core/allocator.h"
#include "core/platform.h"
#include "core/replacing_file.h"
#include "dictionary/conversion.h"

#include <cstdarg>
#include <cstring>

namespace {

// One file being written, or standard output, remembering whether every
// write, flush and close succeeded: a file cut short by a full disk must not
// pass for a whole one. A named file takes its place only once whole; until
// then an older file of that name stays as it was.
class Sink {
public:
  Sink(const char *name, bool binary, const OutputFileContext &context)
      : charset_(context.charset), standard_(name[0] == '-'), binary_(binary) {
    if (standard_) {
      stream_ = context.standardOutput;
      if (binary_ && !PlatformSetBinaryMode(stream_, 1))
        failed_ = true;
    } else if (file_.Open(name, binary)) {
      stream_ = file_.Stream();
    }
  }
  ~Sink() { close(); }
  Sink(const Sink &) = delete;
  Sink &operator=(const Sink &) = delete;

  bool isOpen() const { return stream_ != nullptr; }

  // Marks the file as not whole although every byte handed over was written.
  void fail() { failed_ = true; }

  void write(const void *bytes, size_t size) {
    if (size > 0 && std::fwrite(bytes, 1, size, stream_) != size)
      failed_ = true;
  }
  void write(const char *text) { write(text, std::strlen(text)); }

  // A text in the system's code page, written in the user's character set.
  // One that the user's character set cannot hold is not written: the file
  // is then not whole, and unconvertible() says why.
  void writeText(const char *text) {
    if (CharsetIsIdentity(charset_)) {
      write(text);
      return;
    }
    CharsetStatus status = CharsetStatus::kDone;
    size_t size = 0;
    AllocatorText converted(CharsetToUser(charset_, text, std::strlen(text), &size, &status));
    if (converted)
      write(converted.get(), size);
    else if (status == CharsetStatus::kNoMemory)
      failed_ = true;
    else
      unconvertible_ = failed_ = true;
  }

  bool unconvertible() const { return unconvertible_; }

  __attribute__((format(printf, 2, 3))) void print(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    if (std::vfprintf(stream_, format, arguments) < 0)
      failed_ = true;
    va_end(arguments);
  }

  // Flushes and closes (standard output is flushed, put back into text mode
  // and left open). true when everything written reached the file.
  bool close() {
    if (!stream_)
      return !failed_;
    if (standard_) {
      if (std::fflush(stream_) != 0 || (binary_ && !PlatformSetBinaryMode(stream_, 0)))
        failed_ = true;
    } else if (failed_) {
      file_.Abandon();
    } else if (!file_.Commit()) {
      failed_ = true;
    }
    stream_ = nullptr;
    return !failed_;
  }

private:
  ReplacingFile file_;
  const Charset *charset_;
  std::FILE *stream_ = nullptr;
  bool standard_;
  bool binary_;
  bool failed_ = false;
  bool unconvertible_ = false;
};

// What one request writes from: a table parameter or an export parameter.
struct Source {
  Table *table;
  Parameter *parameter;

  Structure *structure() const {
    if (table)
      return table->structure;
    return ParameterIsStructured(parameter) ? parameter->structure : nullptr;
  }
};

// Whether a reading gave a text with at least one character.
bool hasText(const AllocatorText &text) { return text && text.get()[0] != '\0'; }

long long number(uint32_t value) { return static_cast<long long>(value); }

// The label of an element: its own text, else its long text in the logon
// language, else nothing.
void writeElementLabel(Sink &sink, const Element *element, const Request *request,
                       FieldText *fieldText) {
  if (element->text) {
    sink.writeText(element->text);
    return;
  }
  AllocatorText label(FieldTextLookup(fieldText, request->dictTable, element->name));
  if (label)
    sink.writeText(label.get());
}

void writeDescription(Sink &sink, const Source &source, const Request *request,
                      FieldText *fieldText) {
  Structure *structure = source.structure();
  if (structure) {
    uint32_t total = source.table ? TableGetRowLength(source.table) : source.parameter->length;
    StructureForEachElement(structure, [&](Element *element) {
      sink.print("%s,%lld,%lld,%lld,%lld,%lld,", element->name, number(element->length),
                 number(element->offset), number(element->decimals), number(element->type),
                 number(total));
      writeElementLabel(sink, element, request, fieldText);
      sink.write("\n");
    });
    return;
  }
  if (!source.parameter)
    return; // a table without row layout has no fields to describe
  Parameter *parameter = source.parameter;
  sink.print("%s,%lld,0,%lld,%lld,%lld,", parameter->name, number(parameter->length),
             number(parameter->decimals), number(parameter->type), number(parameter->length));
  if (request->dictField && request->dictField[0] != '\0') {
    AllocatorText label(FieldTextLookup(fieldText, request->dictTable, request->dictField));
    if (label)
      sink.writeText(label.get());
  }
  sink.write("\n");
}

void writeBinary(Sink &sink, const Source &source) {
  if (source.table) {
    uint32_t rows = TableGetRowCount(source.table);
    uint32_t length = TableGetRowLength(source.table);
    for (uint32_t row = 1; row <= rows; ++row) {
      const void *bytes = TableGetRow(source.table, row);
      if (bytes)
        sink.write(bytes, length);
    }
    return;
  }
  if (source.parameter->value)
    sink.write(source.parameter->value, source.parameter->length);
}

// A reading of a value's text. A value without a text form is written as a
// blank; one that has a text form but gave none (memory ran out, or the
// field does not lie inside the value) was lost, and the file is not whole.
template <typename Read>
char *readText(Sink &sink, uint32_t type, uint32_t length, Read read) {
  char *text = read();
  if (!text && ConversionHasTextForm(type, length))
    sink.fail();
  return text;
}

// One field of a delimited line: an absent or empty text is a blank, so two
// delimiters never stand side by side. Texts are not quoted.
void writeField(Sink &sink, const AllocatorText &text) {
  sink.writeText(hasText(text) ? text.get() : " ");
}

template <typename Read>
void writeDelimitedLine(Sink &sink, const Structure *structure, const char *delimiter, Read read) {
  bool first = true;
  StructureForEachElement(structure, [&](Element *element) {
    if (!first)
      sink.write(delimiter, std::strlen(delimiter));
    first = false;
    AllocatorText text(readText(sink, element->type, element->length,
                            [&] { return read(element->name); }));
    writeField(sink, text);
  });
  sink.write("\n");
}

void writeDelimited(Sink &sink, const Source &source, const char *delimiter) {
  if (source.table) {
    uint32_t rows = TableGetRowCount(source.table);
    for (uint32_t row = 1; row <= rows; ++row)
      writeDelimitedLine(sink, source.table->structure, delimiter, [&](const char *name) {
        return TableGetFieldText(source.table, row, name);
      });
    return;
  }
  Parameter *parameter = source.parameter;
  if (Structure *structure = source.structure()) {
    writeDelimitedLine(sink, structure, delimiter, [&](const char *name) {
      return ParameterGetElementText(parameter, name);
    });
    return;
  }
  // A scalar: its text and a line feed, or a lone blank without one.
  AllocatorText text(readText(sink, parameter->type, parameter->length,
                          [&] { return ParameterGetText(parameter); }));
  writeField(sink, text);
  if (hasText(text))
    sink.write("\n");
}

int report(const char *format, const char *name, const OutputFileContext &context) {
  std::fprintf(context.err, format, name);
  return 0;
}

// Closes sink; 0 after the message when the file is not whole.
int finish(Sink &sink, const char *name, const OutputFileContext &context) {
  if (sink.close())
    return 1;
  if (!sink.unconvertible())
    return report("ERROR: Cannot write file %s.\n", name, context);
  std::fprintf(context.err, "ERROR: A text for file %s holds a character that %s cannot hold.\n",
               name, CharsetUserName(context.charset));
  return 0;
}

int writeRequest(const Request *request, const Source &source, const OutputFileContext &context) {
  int written = 1;
  if (request->structureFile) {
    Sink sink(request->structureFile, false, context);
    if (!sink.isOpen())
      return report("ERROR: Cannot open file %s.\n", request->structureFile, context);
    writeDescription(sink, source, request, context.fieldText);
    written = finish(sink, request->structureFile, context);
  }
  if (request->dataFile) {
    bool binary = context.delimiter == ' ';
    Sink sink(request->dataFile, binary, context);
    if (!sink.isOpen())
      return report("ERROR: Cannot open file %s.\n", request->dataFile, context);
    if (binary)
      writeBinary(sink, source);
    else
      writeDelimited(sink, source, context.delimiterText);
    if (!finish(sink, request->dataFile, context))
      written = 0;
  }
  return written;
}

} // namespace

int OutputFileWriteTable(const Request *request, Table *table, const OutputFileContext &context) {
  return writeRequest(request, Source{table, nullptr}, context);
}

int OutputFileWriteExport(const Request *request, Parameter *parameter,
                          const OutputFileContext &context) {
  return writeRequest(request, Source{nullptr, parameter}, context);
}

int OutputFileWriteBytes(const char *name, const char *bytes, size_t size, const OutputFileContext &context) {
  Sink sink(name, true, context);
  if (!sink.isOpen())
    return report("ERROR: Cannot open file %s.\n", name, context);
  sink.write(bytes, size);
  return finish(sink, name, context);
}
