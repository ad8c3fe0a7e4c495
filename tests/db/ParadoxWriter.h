#pragma once
// Writes old Paradox tables with pxlib, as the previous program generation
// left them: a .DB file and, for memo columns, the .MB file beside it. Values
// are given as text: alpha and memo values as the bytes to store (Windows-1252),
// numbers in C notation, dates as "YYYY-MM-DD", time stamps as
// "YYYY-MM-DD HH:MM:SS"; an empty text is an empty field. The header names
// the code page the alpha and memo bytes are in (pxlib's default 1252).
extern "C" {  // pxlib's header declares no C linkage itself
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

struct PxColumn {
    std::string name;
    char type;
    int length;
};

class ParadoxWriter {
public:
    ParadoxWriter(const std::filesystem::path& file, const std::vector<PxColumn>& columns, int codePage = 1252)
        : columns_(columns) {
        PX_boot();
        doc_ = PX_new();
        // pxlib keeps and frees the field list itself.
        auto* fields = static_cast<pxfield_t*>(std::calloc(columns.size(), sizeof(pxfield_t)));
        bool memo = false;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            fields[i].px_fname = strdup(columns[i].name.c_str());
            fields[i].px_ftype = columns[i].type;
            fields[i].px_flen = columns[i].length;
            memo = memo || columns[i].type == pxfMemoBLOb;
        }
        if (PX_create_file(doc_, fields, static_cast<int>(columns.size()), file.c_str(), pxfFileTypNonIndexDB) < 0)
            throw std::runtime_error("cannot create " + file.string());
        if (PX_set_value(doc_, "codepage", codePage) < 0) throw std::runtime_error("cannot set the code page");
        const std::string blob = (file.parent_path() / (file.stem().string() + ".MB")).string();
        if (memo && PX_set_blob_file(doc_, blob.c_str()) < 0) throw std::runtime_error("cannot create " + blob);
    }
    ~ParadoxWriter() {
        PX_close(doc_);
        PX_delete(doc_);
    }
    ParadoxWriter(const ParadoxWriter&) = delete;
    ParadoxWriter& operator=(const ParadoxWriter&) = delete;

    void Add(const std::vector<std::string>& values) {
        std::vector<pxval_t*> row(columns_.size());
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            row[i] = static_cast<pxval_t*>(std::calloc(1, sizeof(pxval_t)));
            static const std::string none;
            const std::string& v = i < values.size() ? values[i] : none;
            row[i]->isnull = v.empty();
            row[i]->type = columns_[i].type;
            if (v.empty()) continue;
            switch (columns_[i].type) {
            case pxfAlpha:
            case pxfMemoBLOb:
                row[i]->value.str.val = const_cast<char*>(v.data());
                row[i]->value.str.len = static_cast<int>(v.size());
                break;
            case pxfNumber:
            case pxfCurrency: row[i]->value.dval = std::stod(v); break;
            case pxfDate: {
                int y = 0, m = 0, d = 0;
                std::sscanf(v.c_str(), "%d-%d-%d", &y, &m, &d);
                row[i]->value.lval = PX_GregorianToSdn(y, m, d) - 1721425;
                break;
            }
            case pxfTimestamp: {
                int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
                std::sscanf(v.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
                pxval_t* ts = PX_make_timestamp(doc_, y, mo, d, h, mi, s);
                row[i]->value.dval = ts->value.dval;
                doc_->free(doc_, ts);
                break;
            }
            default: row[i]->value.lval = std::stol(v); break;
            }
        }
        const int rc = PX_insert_record(doc_, row.data());
        for (pxval_t* v : row) std::free(v);
        if (rc < 0) throw std::runtime_error("cannot insert a record");
    }

private:
    std::vector<PxColumn> columns_;
    pxdoc_t* doc_ = nullptr;
};
