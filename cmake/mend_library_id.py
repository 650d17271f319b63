#!/usr/bin/env python3
"""Puts the library's own identifier right in a type library made by widl.

Debian 12's widl writes a stray byte over the last byte of the library identifier in the file's GUID table, so
the library would register under an identifier that its header does not know. Usage: mend_library_id.py IDL TLB
"""
import re
import sys
import uuid

idl_path, tlb_path = sys.argv[1:3]
idl = open(idl_path, encoding="utf-8").read()
match = re.search(r"\[\s*uuid\(([0-9A-Fa-f-]{36})\)[^\]]*\]\s*library\b", idl)
if not match:
    sys.exit(f"{idl_path}: no library identifier")
wanted = uuid.UUID(match.group(1)).bytes_le
data = bytearray(open(tlb_path, "rb").read())
if data.find(wanted) < 0:
    first = data.find(wanted[:15])
    if first < 0 or data.find(wanted[:15], first + 1) >= 0:
        sys.exit(f"{tlb_path}: the library identifier is not where it should be")
    data[first + 15] = wanted[15]
    open(tlb_path, "wb").write(data)
