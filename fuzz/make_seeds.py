#!/usr/bin/env python3
"""Writes the seed corpora of the store's fuzz targets (fuzz/corpus/read_line,
fuzz/corpus/load) from the families the store's tests load: three questions,
files one or two lines short, extra lines, an empty line, no end markers, an
empty count file, a missing file, 301 questions, a line of 32768 bytes, a set
that fills the string space; of the key decoder (fuzz/corpus/key_decoder)
from the key sequences of the terminal's tests, in each character set; and of
the import targets (fuzz/corpus/import_FORMAT): documents of each format as
export writes them, and broken ones, behind the byte that picks the import's
mode. Run it from anywhere; it rewrites those seeds."""

import hashlib
import os
import shutil

here = os.path.dirname(os.path.abspath(__file__))
Z = b"\x1a"


def sj(text):
    return text.encode("cp932")


THREE = [
    [b"ABC", sj("①a"), sj("②b"), sj("③c"), sj("④d"), sj("⑤e"), b"1"],
    [sj("なぞなぞ、\"二\"問目 "), sj("①x"), sj("②y"), sj("③z"), b"", sj("⑤w"), b"5"],
    [b"Q3", b"1", b"2", b"3", b"4", b"5", b"3"],
]


def family_of(questions):
    fam = [b"".join(q[t] + b"\r\n" for q in questions) + Z for t in range(7)]
    fam.append(b" %d\r\n" % len(questions) + Z)
    return fam


def families():
    out = {}
    out["three"] = family_of(THREE)
    f = family_of(THREE); f[3] = sj("③c") + b"\r\n" + sj("③z") + b"\r\n" + Z; out["s3-one-short"] = f
    f = family_of(THREE); f[3] = sj("③c") + b"\r\n" + Z; out["s3-two-short"] = f
    f = family_of(THREE); f[6] = b"1\r\n5\r\n3\r\nextra\r\nmore\r\n" + Z; out["a-extra"] = f
    f = family_of(THREE); f[0] = b"ABC\r\n\r\nQ3\r\n" + Z; out["q-empty-line"] = f
    out["no-markers"] = [x[:-1] for x in family_of(THREE)]
    f = family_of(THREE); f[7] = b""; out["empty-count"] = f
    f = family_of(THREE[:1]); f[1] = None; out["s1-missing"] = f
    f = family_of(THREE); f[1] = None; out["s1-missing-three"] = f
    out["new-name"] = [None] * 8
    out["301"] = family_of([[b"q", b"1", b"2", b"3", b"4", b"5", b"a"]] * 301)
    f = family_of(THREE); f[2] = b"x" * 32768 + b"\r\n" + Z; out["long-line"] = f
    f = family_of(THREE); f[2] = b"y" * 32767 + b"\r\n" + Z; out["longest-line"] = f
    f = family_of(THREE); f[0] = b"a\rb\nc\x00d\x1ae\r\n\x1a\x1a"; out["odd-bytes"] = f
    for name, repeat in (("space-edge", 15), ("space-over", 16)):
        big = [[sj("なぞなぞ") * repeat, sj("①こたえ") * 3, sj("②あ"), sj("③い"), sj("④う"),
                sj("⑤え"), b"2"]]
        out[name] = family_of(big * 300)
    return out


def load_seed(fam):
    """One input of the load target: the eight files as backslash-ended
    strings (FuzzedDataProvider's ConsumeRandomLengthString), the last file the
    rest, and one byte per file at the end saying whether it exists."""
    body = b""
    for i, f in enumerate(fam):
        data = f if f is not None else b""
        if i < 7:
            body += data.replace(b"\\", b"\\\\") + b"\\X"
        else:
            body += data
    presence = bytes(1 if f is not None else 0 for f in fam)
    return body + presence[::-1]


def write(dirname, name, data):
    path = os.path.join(here, "corpus", dirname)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as out:
        out.write(data)


KEYS = [b"\x1b[A", b"\x1bOB", b"\x1b[1;2D", b"\x1b[H", b"\x1bOH", b"\x1b[1~", b"\x1b[7$",
        b"\x1b[1;2H", b"\x1b[2~", b"\x1b[3;2~", b"\x7f\x08\r\t\x03\x18", b"\x1bOM", b"\x1b[Z",
        b"\x1bOP", b"\x1b[11~", b"\x1b[[A", b"\x1b[1;2P", b"\x1b[21~", b"\x1b ", b"\x1b[5~x",
        b"\x1bx", b"\x1b[?1;2c", b"\x1b[12;5R", b"\x1b[200~ab\x1b[201~", b"\x1b[27;5;99~",
        b"\x1b[99;5u", b"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<0;10;5M", b"\x1b[M !!", b"\x1b", b"\x1b\x1b"]
TEXTS = ["aZ", "あ①ﾝ", "問題文、\"二\"問目", "ｶﾀｶﾅ･"]


def key_seed(data, codeset, mode, cuts):
    """The decoder target's input: the bytes, then from the end the character
    set, the description mode, the number of cuts and the cuts."""
    tail = bytes([codeset, mode, len(cuts)])
    for c in cuts:
        tail += bytes([c & 0xFF, c >> 8])[::-1]
    return data + tail[::-1]


for d in ("load", "read_line", "key_decoder"):
    shutil.rmtree(os.path.join(here, "corpus", d), ignore_errors=True)
for name, fam in families().items():
    write("load", name, load_seed(fam))
    for f in fam:
        if f:  # each distinct file once
            write("read_line", hashlib.sha1(f).hexdigest()[:12], f)

ENCODINGS = ["utf-8", "shift_jis", "euc_jp", None]
n = 0
for codeset, enc in enumerate(ENCODINGS):
    for text in TEXTS:
        data = text.encode(enc or "ascii", "replace")
        write("key_decoder", "text-%02d" % n, key_seed(data, codeset, 0, [1, 3]))
        n += 1
for i, k in enumerate(KEYS):
    write("key_decoder", "key-%02d" % i, key_seed(k + "あ".encode(), 0, i % 3 and 1, [len(k) // 2]))


# --- Import documents ---

DOC_QUESTIONS = [
    ["なぞなぞ、\"一\"問目: 上は大水", "風呂", "火山,噴火", "\"雨\"", "雷:かみなり", "台風", "1"],
    ["~=#{}\\: ソ表", "a\\b", "{c}", "=d", "①x", "⑤⑤y", "5"],
    ["Q3", "1", "2", "3", "4", "5", "3"],
]
HEADER = ["number", "question", "choice1", "choice2", "choice3", "choice4", "choice5", "answer"]


def csv_field(t):
    if any(c in t for c in ',"\r\n') or t[:1] in " \t" or t[-1:] in " \t":
        return '"' + t.replace('"', '""') + '"'
    return t


def doc_csv(qs):
    rows = [",".join(HEADER)] + [",".join([str(i + 1)] + [csv_field(t) for t in q]) for i, q in enumerate(qs)]
    return "".join(r + "\r\n" for r in rows)


def doc_tsv(qs):
    rows = ["\t".join(HEADER)] + ["\t".join([str(i + 1)] + q) for i, q in enumerate(qs)]
    return "".join(r + "\n" for r in rows)


def doc_json(qs):
    import json
    return json.dumps({"questions": [{"number": i + 1, "question": q[0], "choices": q[1:6], "answer": q[6]}
                                     for i, q in enumerate(qs)]}, ensure_ascii=False, indent=2) + "\n"


def doc_aiken(qs):
    out = ""
    for q in qs:
        out += q[0] + "\n" + "".join("%s. %s\n" % ("ABCDE"[c], q[1 + c]) for c in range(5))
        out += "ANSWER: %s\n\n" % "ABCDE"[int(q[6]) - 1]
    return out


def gift_escape(t):
    return "".join("\\" + c if c in "~=#{}:\\" else c for c in t)


def doc_gift(qs):
    out = ""
    for i, q in enumerate(qs):
        out += "::%d:: %s {\n" % (i + 1, gift_escape(q[0]))
        for c in range(5):
            out += "\t%s%s\n" % ("=" if int(q[6]) == c + 1 else "~", gift_escape(q[1 + c]))
        out += "}\n\n"
    return out


def xml_escape(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def doc_moodle(qs):
    out = '<?xml version="1.0" encoding="UTF-8"?>\n<quiz>\n'
    for i, q in enumerate(qs):
        out += '<question type="multichoice"><name><text>%d</text></name>\n' % (i + 1)
        out += '<questiontext format="plain_text"><text>%s</text></questiontext>\n' % xml_escape(q[0])
        out += "<single>true</single>\n"
        for c in range(5):
            out += '<answer fraction="%d" format="plain_text"><text>%s</text></answer>\n' % (
                100 if int(q[6]) == c + 1 else 0, xml_escape(q[1 + c]))
        out += "</question>\n"
    return out + "</quiz>\n"


def doc_xlsx(qs, compression):
    """A workbook as Excel lays it out: the header in shared strings, the
    questions as inline strings, the number a number cell. Stored (not
    deflated), the fuzzer sees the XML itself."""
    import io
    import zipfile
    from xml.sax.saxutils import escape
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    strings = "".join("<si><t>%s</t></si>" % h for h in HEADER)
    rows = '<row r="1">' + "".join('<c r="%s1" t="s"><v>%d</v></c>' % ("ABCDEFGH"[i], i) for i in range(8)) + "</row>"
    for n, q in enumerate(qs):
        r = n + 2
        rows += '<row r="%d"><c r="A%d"><v>%d</v></c>' % (r, r, n + 1)
        rows += "".join('<c r="%s%d" t="inlineStr"><is><t xml:space="preserve">%s</t></is></c>'
                        % ("BCDEFGH"[i], r, escape(t)) for i, t in enumerate(q))
        rows += "</row>"
    parts = {
        "xl/workbook.xml": '<workbook %s xmlns:r="%s"><sheets><sheet name="q" sheetId="1" r:id="rId1"/>'
                           "</sheets></workbook>" % (ns, rel),
        "xl/_rels/workbook.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
            "</Relationships>" % (rel, rel),
        "xl/sharedStrings.xml": "<sst %s>%s</sst>" % (ns, strings),
        "xl/worksheets/sheet1.xml": "<worksheet %s><sheetData>%s</sheetData></worksheet>" % (ns, rows),
    }
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression) as z:
        for name, text in parts.items():
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = compression
            z.writestr(info, text.encode())
    return out.getvalue()


def import_seeds():
    big = [["なぞなぞ" * 20, "こたえ", "い", "う", "え", "お", "2"]] * 300
    broken = {
        "csv": "q,a,b,c,d,é,1\n\"open,a\n,a,b\nq,\"x\"y,1\n",
        "tsv": "q\ta\tb\n\tq\ta\tb\tc\td\te\t1\nq\ta\x01\tb\tc\td\te\t1\n",
        "json": '{"questions": [{"question": "q", "choices": ["a", 2], "answer": "1", "x": {}}, 3]}',
        "aiken": "q\nA. a\nC. b\n\nq2\nA) a\nB) b\nC) c\nD) d\nE) é\nanswer: e\n",
        "gift": "// c\n::t:: q {=a ~b ~%50%c #f}\n[html]q2 {=a ~b ~c ~d ~e}\nq3\\n {=a =b}\n",
        "moodle": '<quiz><question type="truefalse"><name><text>t</text></name></question>'
                  '<question type="multichoice"><answer fraction="100"><text>&lt;p&gt;</text>'
                  '</answer></question><question type="multichoice"><questiontext><text>&x;',
    }
    writers = {"csv": doc_csv, "tsv": doc_tsv, "json": doc_json, "aiken": doc_aiken, "gift": doc_gift,
               "moodle": doc_moodle}
    for fmt, writer in writers.items():
        d = "import_" + fmt
        shutil.rmtree(os.path.join(here, "corpus", d), ignore_errors=True)
        for mode in range(3):
            write(d, "three-%d" % mode, bytes([mode]) + writer(DOC_QUESTIONS).encode())
        write(d, "big", bytes([0]) + writer(big).encode())
        write(d, "broken", bytes([0]) + broken[fmt].encode())
    # What spreadsheets write: a Japanese header in another order, semicolons,
    # empty rows and a separator at each row's end, UTF-16 with its mark,
    # TSV fields quoted as Excel quotes them.
    sheets = {
        "import_csv": {
            "japanese-header": "解答,問題,選択1,選択2,選択3,選択4,選択5\n1,q,a,b,c,d,e\n",
            "semicolons": "number;question;choice1;choice2;choice3;choice4;choice5;answer;\r\n"
                          "1;\"a;b\";c,d;e;f;g;h;1;\r\n;;;;;;;;\r\n",
            "utf16": "\ufeffquestion\tchoice1\tchoice2\tchoice3\tchoice4\tchoice5\tanswer\r\nq\ta\tb\tc\td\te\t1\r\n",
        },
        "import_tsv": {
            "excel-quoted": "q\t\"say \"\"hi\"\"\"\t\"\"\t\"z\"\t\"a\tb\"\t\"\t1\n",
        },
    }
    # What a learning platform writes: Moodle's own XML (a category, html in
    # CDATA, fractions of seven decimals), GIFT with its categories and
    # marks, Aiken's small letter.
    sheets["import_moodle"] = {
        "moodle-export": '<?xml version="1.0" encoding="UTF-8"?>\n<quiz>\n'
                         '<question type="category"><category><text>$course$/top</text></category></question>\n'
                         '<question type="multichoice"><name><text>n</text></name>'
                         '<questiontext format="html"><text><![CDATA[<p>上は大水</p><p>&nbsp;a &lt; b</p>]]></text>'
                         '</questiontext><single>true</single>'
                         + "".join('<answer fraction="%s" format="html"><text><![CDATA[<p>%s</p>]]></text></answer>'
                                   % (f, t) for f, t in [("0", "a"), ("100", "b"), ("0.0000000", "c"),
                                                         ("0", "d"), ("0", "e")])
                         + "</question>\n</quiz>\n",
    }
    sheets["import_gift"] = {
        "moodle-gift": "// question: 1\n$CATEGORY: $course$/top\n\n::n::[html]<p>a\\: b</p>"
                       "{\n\t~a\n\t=b\n\t~c\n\t~d\n\t~e\n}\n\n::m::[plain]x\ny {~a =b ~c ~d ~e}\n",
    }
    sheets["import_aiken"] = {"small-letter": "q\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: c\n"}
    for d, seeds in sheets.items():
        for name, text in seeds.items():
            data = text.encode("utf-16-le") if name == "utf16" else text.encode()
            write(d, name, bytes([0]) + (b"\xff\xfe" + data[2:] if name == "utf16" else data))
    import zipfile
    d = "import_xlsx"
    shutil.rmtree(os.path.join(here, "corpus", d), ignore_errors=True)
    for mode in range(3):
        write(d, "three-%d" % mode, bytes([mode]) + doc_xlsx(DOC_QUESTIONS, zipfile.ZIP_STORED))
    write(d, "three-deflated", bytes([0]) + doc_xlsx(DOC_QUESTIONS, zipfile.ZIP_DEFLATED))
    write(d, "big", bytes([0]) + doc_xlsx(big, zipfile.ZIP_DEFLATED))
    write(d, "broken", bytes([0]) + doc_xlsx([["q", "a", "b"], ["é", "a", "b", "c", "d", "e", "1"]],
                                             zipfile.ZIP_STORED))


import_seeds()
