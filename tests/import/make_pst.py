#!/usr/bin/python3
"""Writes small Unicode PST files for the import tests (test-only).

Laid out from the public PST format description: a Unicode header, one allocation
map page, node and block B-trees (leaf pages under as many levels of intermediate
pages as their size needs), and one data block per node holding a heap-on-node with
a property context. Folders and messages find each other through the parent ids of
the node B-tree.

Usage: make_pst.py OUT.pst                  the small fixture of the import tests
       make_pst.py OUT.pst --messages N     N generated messages in ten folders (benchmarks)
       make_pst.py OUT.pst --one-folder N   N generated messages in one folder, whose contents
                                            table keeps its rows in a subnode
       make_pst.py OUT.pst --big-values     one message whose body and attachment are too big
                                            for a heap: in subnodes, over data trees
       make_pst.py OUT.pst --large-layouts  a 9 MB attachment (XXBLOCK), 400 attachments (SIBLOCK)
                                            and 1,500 recipients (heaps of several blocks)
Any of them with --encryption none|compressible|cyclic (default none): data blocks stored
encrypted, as Outlook writes them; and with --split-heaps: heaps as larger files lay them
out (allocations of at most 3,580 bytes, several blocks, BTHs with index levels); and with
--marks FILE: where the larger layouts were written, one "what offset size" a line.
"""
import ctypes
import random
import struct
import sys
import zlib


# --- CRC and signatures ---------------------------------------------------------
def crc(data):
    """The format's CRC-32: zlib's polynomial without its initial and final inversion."""
    return zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF


def sig(ib, bid):
    v = (ib ^ bid) & 0xFFFFFFFF
    return ((v >> 16) ^ v) & 0xFFFF


# --- encryption -------------------------------------------------------------------
NONE, COMPRESSIBLE, CYCLIC = 0, 1, 2
ENCRYPTIONS = {'none': NONE, 'compressible': COMPRESSIBLE, 'cyclic': CYCLIC}


class Encryption:
    """Encrypts data blocks by inverting libpff's own decryption (test-only), so a file
    written here reads back as libpff reads it; every block is checked by a round trip."""

    def __init__(self, kind):
        self.kind = kind
        if kind == NONE:
            return
        lib = ctypes.CDLL('libpff.so.1')
        self.decrypt_fn = lib.libpff_encryption_decrypt
        self.decrypt_fn.restype = ctypes.c_ssize_t
        self.decrypt_fn.argtypes = [ctypes.c_uint8, ctypes.c_uint32, ctypes.c_char_p, ctypes.c_size_t,
                                    ctypes.POINTER(ctypes.c_void_p)]
        inverse = self.inverse
        self.i = self.decrypt(COMPRESSIBLE, 0, bytes(range(256)))
        self.r = inverse(self.i)
        self.compressible = bytes(self.r)  # encrypts what self.i decrypts
        d0 = [self.decrypt(CYCLIC, 0, bytes([v]))[0] for v in range(256)]
        self.y = [self.r[d0[self.i[v]]] for v in range(256)]
        self.y_inverse = inverse(self.y)

    @staticmethod
    def inverse(table):
        out = [0] * 256
        for v, t in enumerate(table):
            out[t] = v
        assert sorted(out) == list(range(256)), 'not a permutation'
        return out

    def decrypt(self, kind, key, data):
        buf = ctypes.create_string_buffer(bytes(data), len(data))
        error = ctypes.c_void_p()
        assert self.decrypt_fn(kind, key, buf, len(data), ctypes.byref(error)) == len(data), 'libpff decrypt'
        return buf.raw[:len(data)]

    def encrypt(self, data, bid):
        if self.kind == NONE:
            return data
        key = bid & 0xFFFFFFFF
        if self.kind == COMPRESSIBLE:
            out = data.translate(self.compressible)
        else:
            # The inverse of each step of the keyed decoding, in reverse order.
            r, i_table, y_inverse = self.r, self.i, self.y_inverse
            w = (key ^ (key >> 16)) & 0xFFFF
            stored = bytearray(len(data))
            for at, b in enumerate(data):
                lo, hi = w & 0xFF, w >> 8
                b = r[(b + lo) & 0xFF]
                b = y_inverse[(b + hi) & 0xFF]
                b = i_table[(b - hi) & 0xFF]
                stored[at] = (b - lo) & 0xFF
                w = (w + 1) & 0xFFFF
            out = bytes(stored)
        assert self.decrypt(self.kind, key, out) == data, 'encryption does not invert libpff decryption'
        return out


# --- properties -----------------------------------------------------------------
INT32, BOOL, TIME, UNICODE, BINARY = 0x0003, 0x000B, 0x0040, 0x001F, 0x0102


def utf16(text):
    return text.encode('utf-16-le')


def filetime(unix_seconds):
    return struct.pack('<Q', (unix_seconds + 11644473600) * 10_000_000)


BIG = 3580  # the most one heap allocation holds
# Heaps laid out as larger files have them: allocations of at most BIG bytes, a heap of
# several blocks when they outgrow one, and BTHs with index levels over several leaves.
# Off by default, so the existing files stay as they are.
SPLIT_HEAPS = False
STIRRED_TABLES = False  # folder tables' rows not in node id order, as after deletions and moves
MARKS = None  # a file to list where the larger layouts were written


class HeapItems:
    """The allocations of one heap-on-node, packed into blocks as they are made; a heap id
    names the block (high 16 bits) and the allocation within it (index << 5)."""
    FIRST_HEADER = 12   # HNHDR
    PAGE_HEADER = 2     # HNPAGEHDR
    BITMAP_HEADER = 66  # HNBITMAPHDR, on blocks 8, 136, 264...

    def __init__(self):
        self.pages = [[]]
        self.used = [self.FIRST_HEADER]

    @classmethod
    def header_size(cls, index):
        if index == 0:
            return cls.FIRST_HEADER
        return cls.BITMAP_HEADER if index % 128 == 8 else cls.PAGE_HEADER

    def alloc(self, data, size=None):
        size = len(data) if size is None else size
        if SPLIT_HEAPS:
            assert size <= BIG, 'one heap allocation holds at most %d bytes' % BIG
            n = len(self.pages[-1])
            if self.used[-1] + size + 1 + 4 + 2 * (n + 2) > 8176:
                self.pages.append([])
                self.used.append(self.header_size(len(self.pages) - 1))
        self.pages[-1].append(data)
        self.used[-1] += size
        return ((len(self.pages) - 1) << 16) | (len(self.pages[-1]) << 5)

    def set(self, hid, data):
        self.pages[hid >> 16][((hid >> 5) & 0x7FF) - 1] = data

    def blocks(self, client_sig, user_root):
        out = []
        for index, items in enumerate(self.pages):
            start = self.header_size(index)
            body = bytearray()
            offsets = []
            for data in items:
                offsets.append(start + len(body))
                body += data
            offsets.append(start + len(body))
            if len(body) % 2:  # the page map starts on an even offset
                body += b'\0'
            ib_map = start + len(body)
            if index == 0:
                header = struct.pack('<HBBII', ib_map, 0xEC, client_sig, user_root, 0)
            else:
                header = struct.pack('<H', ib_map) + b'\0' * (start - 2)
            page_map = struct.pack('<HH', len(items), 0) + b''.join(struct.pack('<H', o) for o in offsets)
            out.append(header + bytes(body) + page_map)
        return out[0] if len(out) == 1 else out


def bth(h, records, key_size):
    """Records into BTH leaves of at most one allocation each, then index levels of
    (first key, heap id) up to one page; answers (index levels, root heap id)."""
    levels, width = 0, len(records[0])
    while True:
        per = max(1, BIG // width) if SPLIT_HEAPS else len(records)
        chunks = [records[i:i + per] for i in range(0, len(records), per)]
        hids = [h.alloc(b''.join(chunk)) for chunk in chunks]
        if len(hids) == 1:
            return levels, hids[0]
        records = [chunk[0][:key_size] + struct.pack('<I', hid) for chunk, hid in zip(chunks, hids)]
        levels, width = levels + 1, key_size + 4


def property_context(props, big=None):
    """A heap-on-node holding a BTH of (id, type, value) records: the PC of one node. With
    `big` (a list), values of more than a heap allocation go there as (subnode id, bytes)
    and the record names the subnode; without it every value stays in the heap."""
    h = HeapItems()
    alloc = h.alloc
    bth_header = alloc(None, 8)  # filled below
    records = []
    for pid, ptype, value in sorted(props, key=lambda p: p[0]):
        if ptype in (INT32, BOOL):
            raw = struct.pack('<I', value)
        elif big is not None and len(value) > BIG:
            nid = ((0x100 + len(big)) << 5) | 0x1F
            big.append((nid, bytes(value)))
            raw = struct.pack('<I', nid)
        else:
            raw = struct.pack('<I', alloc(value if isinstance(value, bytes) else bytes(value)))
        records.append(struct.pack('<HH', pid, ptype) + raw)
    levels, hid_records = bth(h, records, 2)
    h.set(bth_header, struct.pack('<BBBBI', 0xB5, 2, 6, levels, hid_records))
    return h.blocks(0xBC, bth_header)


def table_context(row_ids, extra_columns=(), rows_values=None, big=None):
    """A heap-on-node holding a TC: the row id and row version columns, then `extra_columns`
    (property tags of 4-byte cells: 32-bit integers inline, other types as heap ids), one
    row per id with its values from `rows_values`. With `big` (a list), rows of more than a
    heap allocation go there as (subnode id, blocks of whole rows)."""
    tags = [0x67F20003, 0x67F30003] + list(extra_columns)  # the row id comes first
    width = 4 * len(tags)
    ceb = (len(tags) + 7) // 8
    h = HeapItems()
    hid_info = h.alloc(None, 22 + 8 * len(tags))
    rows = []
    for i, nid in enumerate(row_ids):
        values = [nid, 0] + (rows_values[i] if rows_values else [])
        cells = b''
        for tag, value in zip(tags, values):
            if tag & 0xFFFF == INT32:
                cells += struct.pack('<I', value)
            else:
                cells += struct.pack('<I', h.alloc(value))
        bits = (1 << len(tags)) - 1
        rows.append(cells + (bits << (8 * ceb - len(tags))).to_bytes(ceb, 'big'))
    if rows:
        index_levels, hid_index_root = bth(h, [struct.pack('<II', nid, i) for nid, i in
                                               sorted((n, i) for i, n in enumerate(row_ids))], 4)
        if big is not None and len(rows) * len(rows[0]) > BIG:
            per_block = 8176 // len(rows[0])
            hid_rows = ((0x100 + len(big)) << 5) | 0x1F
            big.append((hid_rows, [b''.join(rows[i:i + per_block]) for i in range(0, len(rows), per_block)]))
        else:
            hid_rows = h.alloc(b''.join(rows))
    else:
        index_levels, hid_index_root, hid_rows = 0, 0, 0
    hid_row_index = h.alloc(struct.pack('<BBBBI', 0xB5, 4, 4, index_levels, hid_index_root))
    info = struct.pack('<BB', 0x7C, len(tags)) + struct.pack('<HHHH', width, width, width, width + ceb)
    info += struct.pack('<III', hid_row_index, hid_rows, 0)
    info += b''.join(struct.pack('<IHBB', tag, 4 * i, 4, i) for i, tag in sorted(enumerate(tags), key=lambda e: e[1]))
    h.set(hid_info, info)
    return h.blocks(0x7C, hid_info)


# --- file -----------------------------------------------------------------------
PAGE = 512
XBLOCK_MAX = (8176 - 8) // 8    # block ids one XBLOCK names
SLBLOCK_MAX = (8176 - 8) // 24  # entries one SLBLOCK holds


class Writer:
    encryption = Encryption(NONE)

    def __init__(self):
        self.data = bytearray(0x4400 + PAGE)  # header area and one allocation map page
        self.next_bid = 4
        self.blocks = []  # (bid, ib, cb)
        self.nodes = []   # (nid, bid, parent)
        self.sub = {}     # nid -> its subnode block
        self.sizes = {}   # data block -> its size
        self.marks = []   # (what, offset, size) of larger layouts, for damage tests

    def align(self, n):
        while len(self.data) % n:
            self.data.append(0)

    def add_block(self, payload):
        assert len(payload) <= 8176, 'one data block holds at most 8176 bytes'
        self.align(64)
        bid = self.next_bid
        self.next_bid += 4
        ib = len(self.data)
        # Only data blocks are encrypted; the CRC covers the bytes as stored.
        payload = self.encryption.encrypt(payload, bid)
        trailer = struct.pack('<HHIQ', len(payload), sig(ib, bid), crc(payload), bid)
        block = payload + b'\0' * ((-(len(payload) + 16)) % 64) + trailer
        self.data += block
        self.blocks.append((bid, ib, len(payload)))
        self.sizes[bid] = len(payload)
        return bid

    def add_heap(self, blocks):
        """A heap-on-node: one block, or (several blocks) a data tree over them."""
        if not isinstance(blocks, list):
            return self.add_block(blocks)
        first = len(self.blocks)
        bid = self.add_data(blocks)
        pages = [b for b in self.blocks[first:] if not b[0] & 0x2]
        self.marks += [('heap-page-%d' % i, ib, cb) for i, (_, ib, cb) in enumerate(pages) if i in (1, 8)]
        return bid

    def add_node(self, nid, parent, props):
        bid = self.add_heap(property_context(props))
        self.nodes.append((nid, bid, parent))

    def add_table(self, nid, parent, row_ids, big_rows=False):
        big = [] if big_rows or SPLIT_HEAPS else None
        bid = self.add_heap(table_context(row_ids, big=big))
        self.nodes.append((nid, bid, parent))
        if big:
            self.sub[nid] = self.add_subnodes([(n, self.add_data(v)) for n, v in big])

    def add_table_node(self, row_ids, extra_columns=(), rows_values=None):
        """A table kept as a subnode: (data block, its own subnode block); with split heaps
        rows of more than one allocation go to a subnode of its own."""
        big = [] if SPLIT_HEAPS else None
        bid = self.add_heap(table_context(row_ids, extra_columns, rows_values, big))
        if big:
            return bid, self.add_subnodes([(n, self.add_data(v)) for n, v in big])
        return (bid,)

    def add_data(self, payload):
        """One data block, or an XBLOCK over as many as the bytes need (or over the given
        list of block payloads)."""
        if isinstance(payload, list):
            if len(payload) == 1:
                return self.add_block(payload[0])
            bids = [self.add_block(chunk) for chunk in payload]
            payload = b''.join(payload)
        elif len(payload) <= 8176:
            return self.add_block(payload)
        else:
            bids = [self.add_block(payload[i:i + 8176]) for i in range(0, len(payload), 8176)]
        if len(bids) <= XBLOCK_MAX:
            return self.add_xblock(1, bids, len(payload))
        # More blocks than one XBLOCK names: an XXBLOCK over full XBLOCKs.
        chunks = [bids[i:i + XBLOCK_MAX] for i in range(0, len(bids), XBLOCK_MAX)]
        xbids = [self.add_xblock(1, chunk, sum(self.sizes[b] for b in chunk)) for chunk in chunks]
        bid = self.add_xblock(2, xbids, len(payload))
        self.marks.append(('xxblock',) + self.blocks[-1][1:])
        return bid

    def add_xblock(self, level, bids, total):
        return self.add_internal(struct.pack('<BBHI', 0x01, level, len(bids), total) +
                                 b''.join(struct.pack('<Q', bid) for bid in bids))

    def add_subnodes(self, entries):
        """An SLBLOCK listing (nid, data block[, subnode block]) entries, or an SIBLOCK of
        (first nid, SLBLOCK) over as many as they need; answers its id."""
        if len(entries) > SLBLOCK_MAX:
            chunks = [entries[i:i + SLBLOCK_MAX] for i in range(0, len(entries), SLBLOCK_MAX)]
            payload = struct.pack('<BBHI', 0x02, 1, len(chunks), 0)
            payload += b''.join(struct.pack('<QQ', chunk[0][0], self.add_subnodes(chunk)) for chunk in chunks)
            bid = self.add_internal(payload)
            self.marks.append(('siblock',) + self.blocks[-1][1:])
            return bid
        payload = struct.pack('<BBHI', 0x02, 0, len(entries), 0)
        payload += b''.join(struct.pack('<QQQ', e[0], e[1], e[2] if len(e) > 2 else 0) for e in entries)
        return self.add_internal(payload)

    def add_internal(self, payload):
        """An internal block (data tree or subnode tree): its id has the internal bit."""
        self.align(64)
        bid = self.next_bid | 0x2
        self.next_bid += 4
        ib = len(self.data)
        trailer = struct.pack('<HHIQ', len(payload), sig(ib, bid), crc(payload), bid)
        self.data += payload + b'\0' * ((-(len(payload) + 16)) % 64) + trailer
        self.blocks.append((bid, ib, len(payload)))
        return bid

    def page(self, ptype, entries, cb_entry, level, bid):
        self.align(PAGE)
        ib = len(self.data)
        body = b''.join(entries).ljust(488, b'\0')
        body += struct.pack('<BBBBI', len(entries), 488 // cb_entry, cb_entry, level, 0)
        trailer = struct.pack('<BBHIQ', ptype, ptype, sig(ib, bid), crc(body), bid)
        self.data += body + trailer
        return ib

    def tree(self, ptype, leaves, cb_entry, key_of):
        """Leaf pages, then levels of intermediate pages (key, bid, ib) up to one root;
        the root is always an intermediate page, even over a single leaf."""
        entries, size, level = leaves, cb_entry, 0
        while True:
            per_page = 488 // size
            parents = []
            for i in range(0, len(entries), per_page):
                chunk = entries[i:i + per_page]
                bid = self.next_bid
                self.next_bid += 4
                ib = self.page(ptype, chunk, size, level, bid)
                parents.append(struct.pack('<QQQ', key_of(chunk[0]), bid, ib))
            entries, size, level = parents, 24, level + 1
            if level > 1 and len(entries) == 1:
                return struct.unpack_from('<QQ', entries[0], 8)

    def finish(self, path):
        nbt_leaves = [struct.pack('<QQQII', nid, bid, self.sub.get(nid, 0), parent, 0)
                      for nid, bid, parent in sorted(self.nodes)]
        bbt_leaves = [struct.pack('<QQHHI', bid, ib, cb, 2, 0) for bid, ib, cb in sorted(self.blocks)]
        nbt = self.tree(0x81, nbt_leaves, 32, lambda e: struct.unpack_from('<Q', e)[0])
        bbt = self.tree(0x80, bbt_leaves, 24, lambda e: struct.unpack_from('<Q', e)[0])
        self.align(PAGE)
        eof = len(self.data)

        amap = b'\xff' * 496
        self.data[0x4400:0x4400 + PAGE] = amap + struct.pack('<BBHIQ', 0x84, 0x84, 0, crc(amap), 0x4400)

        h = bytearray(564)
        h[0:4] = b'!BDN'
        h[8:10] = b'SM'
        struct.pack_into('<HHBB', h, 10, 23, 19, 1, 1)
        struct.pack_into('<Q', h, 32, self.next_bid)  # bidNextP
        struct.pack_into('<I', h, 40, 1)
        for i in range(32):
            struct.pack_into('<I', h, 44 + 4 * i, 0x10000)
        struct.pack_into('<QQQQ', h, 184, eof, 0x4400, 0, 0)
        struct.pack_into('<QQ', h, 216, nbt[0], nbt[1])
        struct.pack_into('<QQ', h, 232, bbt[0], bbt[1])
        h[248] = 0x02  # allocation maps valid
        h[512] = 0x80  # sentinel
        h[513] = self.encryption.kind
        struct.pack_into('<Q', h, 516, self.next_bid)
        struct.pack_into('<I', h, 4, crc(bytes(h[8:8 + 471])))
        struct.pack_into('<I', h, 524, crc(bytes(h[8:8 + 516])))
        self.data[0:564] = h
        with open(path, 'wb') as out:
            out.write(self.data)
        if MARKS:
            with open(MARKS, 'w') as out:
                out.writelines('%s %d %d\n' % mark for mark in self.marks)


STORE_UID = bytes(range(16))


def entry_id(nid):
    return b'\0\0\0\0' + STORE_UID + struct.pack('<I', nid)


def folder(w, nid, parent, name, count, sub_folders=(), messages=(), big_rows=False):
    rows = lambda ids: list(reversed(ids[1::2])) + list(ids[::2]) if STIRRED_TABLES else list(ids)
    w.add_table((nid & ~0x1F) | 0x0D, nid, rows(list(sub_folders)))
    w.add_table((nid & ~0x1F) | 0x0E, nid, rows(list(messages)), big_rows)
    w.add_table((nid & ~0x1F) | 0x0F, nid, [])
    w.add_node(nid, parent, [(0x3001, UNICODE, utf16(name)), (0x3602, INT32, count), (0x3603, INT32, 0),
                             (0x360A, BOOL, 1)])


def message(w, nid, parent, subject, sender, body, when, message_id, sender_name='Ana Pérez', smtp=None,
            recipients=(), attachments=(), html=None, big_values=False):
    props = [(0x001A, UNICODE, utf16('IPM.Note')), (0x0037, UNICODE, utf16(subject)),
             (0x0C1A, UNICODE, utf16(sender_name)), (0x0C1F, UNICODE, utf16(sender)),
             (0x0E06, TIME, filetime(when)), (0x1000, UNICODE, utf16(body)),
             (0x1035, UNICODE, utf16(message_id))]
    if smtp:
        props.append((0x5D01, UNICODE, utf16(smtp)))
    if html:
        code_page, data = html
        props += [(0x1013, BINARY, data), (0x3FDE, INT32, code_page)]
    big = [] if big_values or SPLIT_HEAPS else None
    w.nodes.append((nid, w.add_heap(property_context(props, big)), parent))
    if not recipients and not attachments and not big:
        return
    # Recipients: type, name, address, SMTP address.
    rows = [[kind, utf16(name), utf16(address), utf16(smtp_address)]
            for kind, name, address, smtp_address in recipients]
    entries = [(0x692,) + w.add_table_node(list(range(1, len(rows) + 1)),
                                           [0x0C150003, 0x3001001F, 0x3003001F, 0x39FE001F], rows)]
    attachment_nids = []
    for i, (name, mime, data, cid) in enumerate(attachments):
        anid = ((0x400 + i) << 5) | 0x05
        attachment_nids.append(anid)
        aprops = [(0x3705, INT32, 1), (0x3701, BINARY, data), (0x3707, UNICODE, utf16(name)),
                  (0x370E, UNICODE, utf16(mime)), (0x0E20, INT32, len(data))]
        if cid:
            aprops.append((0x3712, UNICODE, utf16(cid)))
        abig = [] if big_values or SPLIT_HEAPS else None
        pc = w.add_heap(property_context(aprops, abig))
        entries.append((anid, pc, w.add_subnodes([(n, w.add_data(v)) for n, v in abig]) if abig else 0))
    entries.append((0x671,) + w.add_table_node(attachment_nids))
    entries += [(n, w.add_data(v)) for n, v in big or []]
    w.sub[nid] = w.add_subnodes(sorted(entries))


ROOT, SUBTREE, INBOX, CLIENTS = 0x122, 0x8022, 0x8042, 0x8062


def store(w):
    w.add_node(0x21, 0, [(0x0FF9, BINARY, STORE_UID), (0x3001, UNICODE, utf16('Pelmora')),
                         (0x35E0, BINARY, entry_id(SUBTREE))])
    w.add_node(0x61, 0, [(0x0001, INT32, 251), (0x0002, BINARY, bytes(range(16, 32))),
                         # One numeric name so the entry stream is not empty.
                         (0x0003, BINARY, struct.pack('<IHH', 0x8501, 1 << 1, 0)),
                         (0x0004, BINARY, struct.pack('<I', 0) + b'\0' * 4)])


WORDS = ['hola', 'mensaje', 'reunión', 'equipo', 'informe', 'mañana', 'presupuesto', 'año', 'café', 'revisión',
         'borrador', 'ñandú', 'plan', 'cliente', 'entrega', 'factura', 'semana', 'acuerdo', '😀', 'gracias']


def generated(path, count, per_folder_max=200):
    """`count` messages in folders of at most 200 under the inbox, bodies of 400 to 2,400
    characters with an HTML form, one in five with an attachment: about 6 KiB a message.
    Readers list a folder's messages from its contents table, whose rows must fit one
    heap allocation (3,580 bytes): hence the 200. A larger `per_folder_max` puts the rows
    of a folder's contents table in a subnode."""
    rng = random.Random(23)
    w = Writer()
    store(w)
    folders = [((0x404 + f) << 5) | 0x02 for f in range(max(1, (count + per_folder_max - 1) // per_folder_max))]
    per_folder = [[] for _ in folders]
    for k in range(count):
        per_folder[k % len(folders)].append(((0x10000 + k) << 5) | 0x04)
    folder(w, ROOT, ROOT, '', 0, [SUBTREE])
    folder(w, SUBTREE, ROOT, 'Top of Personal Folders', 0, [INBOX])
    folder(w, INBOX, SUBTREE, 'Bandeja de entrada', 0, folders)
    for f, nid in enumerate(folders):
        folder(w, nid, INBOX, 'Carpeta %d' % f, len(per_folder[f]), [], per_folder[f], per_folder_max > 200)
        for m in per_folder[f]:
            k = (m >> 5) - 0x10000
            text = ''
            for i in range(rng.randrange(70, 400)):
                text += WORDS[rng.randrange(len(WORDS))] + ('\r\n' if i % 12 == 11 else ' ')
            html = ('<p>' + text[:1200].replace('\r\n', '</p><p>') + '</p>').encode('utf-8')
            attachments = []
            if k % 5 == 0:
                attachments = [('anexo %d.bin' % k, 'application/octet-stream',
                                rng.randbytes(rng.randrange(2000, 7000)), None)]
            message(w, m, nid, 'Informe %d de la semana' % k, 'ana%d@example.com' % (k % 50), text,
                    1709629622 + 60 * k, '<m%d@example.com>' % k, 'Ana %d' % (k % 50),
                    recipients=[(1, 'Bea', 'bea@example.com', '')], attachments=attachments,
                    html=(65001, html))
    w.finish(path)


def main(path):
    w = Writer()
    store(w)
    folder(w, ROOT, ROOT, '', 0, [SUBTREE])
    folder(w, SUBTREE, ROOT, 'Top of Personal Folders', 0, [INBOX])
    folder(w, INBOX, SUBTREE, 'Bandeja de entrada', 2, [CLIENTS], [0x200024, 0x200044])
    folder(w, CLIENTS, INBOX, 'Clientes', 1, [], [0x200064])
    message(w, 0x200024, INBOX, 'Reunión del año 😀', 'ana@example.com', 'Hola, ¿nos vemos mañana? 😀',
            1709629622, '<uno@example.com>', html=(65001, '<p>¿Mañana? 😀</p>'.encode('utf-8')))
    message(w, 0x200044, INBOX, 'Desde Exchange', '/O=EMPRESA/OU=GRUPO/CN=RECIPIENTS/CN=BEA',
            'Cuerpo del segundo', 1709716022, 'dos@example.com', 'Bea', 'bea@example.com',
            html=(1252, '<p>Cami\xf3n</p>'.encode('latin-1')))
    message(w, 0x200064, CLIENTS, 'Pedido ñandú', 'carla@example.com', 'Pedido de ñandúes', 1709802422,
            '<tres@example.com>', 'Carla',
            recipients=[(1, 'Dani', 'dani@example.com', ''), (2, 'Eva', '/O=EMPRESA/CN=EVA', 'eva@example.com'),
                        (3, 'Oculto', 'oculto@example.com', ''), (1, 'Sin dirección', '/O=EMPRESA/CN=X', '')],
            attachments=[('presupuesto año.pdf', 'application/pdf', b'%PDF-1.4 \x00\xff datos', None),
                         ('logo.png', 'image/png', b'\x89PNG\r\n\x1a\n', '<logo@pelmora>')])
    w.finish(path)


def big_values(path):
    w = Writer()
    store(w)
    folder(w, ROOT, ROOT, '', 0, [SUBTREE])
    folder(w, SUBTREE, ROOT, 'Top of Personal Folders', 0, [INBOX])
    folder(w, INBOX, SUBTREE, 'Bandeja de entrada', 1, [], [0x200024])
    rng = random.Random(5)
    body = ''.join(WORDS[rng.randrange(len(WORDS))] + ' ' for _ in range(6000))
    message(w, 0x200024, INBOX, 'Largo 😀', 'ana@example.com', body, 1709629622, '<largo@example.com>',
            recipients=[(1, 'Bea', 'bea@example.com', '')],
            attachments=[('grande.bin', 'application/octet-stream', rng.randbytes(40000), None)],
            html=(65001, ('<p>' + body + '</p>').encode('utf-8')), big_values=True)
    w.finish(path)


def large_layouts(path):
    """The layouts of larger files, one message each: a 9 MB attachment (a data tree of two
    levels), 400 attachments (a subnode tree of two levels), and 1,500 recipients with long
    texts (heaps of several blocks, past the one whose header carries the fill bitmap, and
    BTHs with index levels)."""
    global SPLIT_HEAPS
    SPLIT_HEAPS = True
    w = Writer()
    store(w)
    folder(w, ROOT, ROOT, '', 0, [SUBTREE])
    folder(w, SUBTREE, ROOT, 'Top of Personal Folders', 0, [INBOX])
    messages = [0x200024, 0x200044, 0x200064]
    folder(w, INBOX, SUBTREE, 'Bandeja de entrada', len(messages), [], messages)
    rng = random.Random(7)
    message(w, messages[0], INBOX, 'Muy grande', 'ana@example.com', 'Adjunto de 9 MB', 1709629622,
            '<grande@example.com>', attachments=[('grande.bin', 'application/octet-stream',
                                                  rng.randbytes(9_000_000), None)])
    message(w, messages[1], INBOX, 'Muchos adjuntos', 'ana@example.com', 'Cuatrocientos adjuntos', 1709629682,
            '<muchos@example.com>', attachments=[('anexo %d.txt' % i, 'text/plain', b'anexo %d' % i, None)
                                                 for i in range(400)])
    words = ''.join(WORDS[rng.randrange(len(WORDS))] + ' ' for _ in range(400))
    message(w, messages[2], INBOX, 'Asunto largo ' + words[:1400], 'ana@example.com', words[:1700], 1709629742,
            '<destinatarios@example.com>',
            recipients=[(1 + i % 3, 'Destinataria número %d' % i, 'dest%d@example.com' % i, '')
                        for i in range(1500)],
            html=(65001, ('<p>' + words + '</p>').encode('utf-8')[:3400]))
    w.finish(path)


if __name__ == '__main__':
    if '--split-heaps' in sys.argv:
        SPLIT_HEAPS = True
        sys.argv.remove('--split-heaps')
    if '--stirred-tables' in sys.argv:
        STIRRED_TABLES = True
        sys.argv.remove('--stirred-tables')
    if '--marks' in sys.argv[:-1]:
        at = sys.argv.index('--marks')
        MARKS = sys.argv[at + 1]
        del sys.argv[at:at + 2]
    if '--encryption' in sys.argv[:-1]:
        at = sys.argv.index('--encryption')
        Writer.encryption = Encryption(ENCRYPTIONS[sys.argv[at + 1]])
        del sys.argv[at:at + 2]
    if len(sys.argv) == 4 and sys.argv[2] == '--messages':
        generated(sys.argv[1], int(sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[2] == '--one-folder':
        generated(sys.argv[1], int(sys.argv[3]), int(sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[2] == '--big-values':
        big_values(sys.argv[1])
    elif len(sys.argv) == 3 and sys.argv[2] == '--large-layouts':
        large_layouts(sys.argv[1])
    else:
        main(sys.argv[1])
