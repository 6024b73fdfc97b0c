#!/usr/bin/python3
"""Structural check of a Unicode PST, independent of libpff and readpst (test-only).

Follows the public format description: the header and its CRCs, both B-trees page by
page (trailers, CRCs, signatures, levels, keys in order, each intermediate key the
first key of its child), every block of the block B-tree (trailer, CRC, signature,
inside the file, no overlaps), every node's blocks and parent, and the heap-on-node
header and page map of each node's data block.

Usage: check_pst.py FILE.pst     prints a summary; exit status 1 with the faults found
"""
import struct
import sys
import zlib

PAGE = 512


def crc(data):
    return zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF


def sig(ib, bid):
    v = (ib ^ bid) & 0xFFFFFFFF
    return ((v >> 16) ^ v) & 0xFFFF


class Checker:
    def __init__(self, data):
        self.data = data
        self.faults = []
        self.spans = []  # (ib, end, what)

    def fault(self, text):
        if len(self.faults) < 50:
            self.faults.append(text)

    def header(self):
        d = self.data
        if d[0:4] != b'!BDN':
            self.fault('no !BDN magic')
        if struct.unpack_from('<H', d, 10)[0] != 23:
            self.fault('not version 23 (Unicode)')
        if struct.unpack_from('<I', d, 4)[0] != crc(d[8:8 + 471]):
            self.fault('header partial CRC')
        if struct.unpack_from('<I', d, 524)[0] != crc(d[8:8 + 516]):
            self.fault('header full CRC')
        if d[512] != 0x80:
            self.fault('header sentinel')
        if d[513] != 0:
            self.fault('encrypted')
        if struct.unpack_from('<Q', d, 184)[0] != len(d):
            self.fault('ibFileEof %d for a file of %d bytes' % (struct.unpack_from('<Q', d, 184)[0], len(d)))
        nbt = struct.unpack_from('<QQ', d, 216)
        bbt = struct.unpack_from('<QQ', d, 232)
        return nbt, bbt

    def tree(self, ptype, root, leaf_size):
        """Entries of the leaves in order, and the depth."""
        entries = []
        depth = self.page(ptype, root[0], root[1], None, None, leaf_size, entries)
        keys = [struct.unpack_from('<Q', e)[0] for e in entries]
        if any(a >= b for a, b in zip(keys, keys[1:])):
            self.fault('page type %#x: leaf keys not strictly ascending' % ptype)
        return entries, depth

    def page(self, ptype, bid, ib, level, first_key, leaf_size, entries):
        d = self.data
        if ib % PAGE or ib + PAGE > len(d):
            self.fault('page %#x at %d: misplaced' % (bid, ib))
            return 0
        self.spans.append((ib, ib + PAGE, 'page %#x' % bid))
        body = d[ib:ib + 496]
        p, p2, wsig, dcrc, pbid = struct.unpack_from('<BBHIQ', d, ib + 496)
        where = 'page %#x at %d' % (bid, ib)
        if (p, p2) != (ptype, ptype):
            self.fault('%s: type %#x/%#x, want %#x' % (where, p, p2, ptype))
        if pbid != bid:
            self.fault('%s: trailer names bid %#x' % (where, pbid))
        if wsig != sig(ib, bid):
            self.fault('%s: signature' % where)
        if dcrc != crc(body):
            self.fault('%s: CRC' % where)
        count, count_max, size, page_level = struct.unpack_from('<BBBB', d, ib + 488)
        if level is not None and page_level != level:
            self.fault('%s: level %d under a level %d page' % (where, page_level, level + 1))
        want_size = leaf_size if page_level == 0 else 24
        if size != want_size or count_max != 488 // size or count == 0 or count > count_max:
            self.fault('%s: %d entries of %d bytes (at most %d)' % (where, count, size, count_max))
            return 0
        items = [bytes(d[ib + i * size:ib + (i + 1) * size]) for i in range(count)]
        if first_key is not None and struct.unpack_from('<Q', items[0])[0] != first_key:
            self.fault('%s: first key differs from its parent entry' % where)
        if page_level == 0:
            entries.extend(items)
            return 1
        depth = 0
        for item in items:
            key, child_bid, child_ib = struct.unpack('<QQQ', item)
            depth = max(depth, self.page(ptype, child_bid, child_ib, page_level - 1, key, leaf_size, entries))
        return depth + 1

    def blocks(self, entries):
        d = self.data
        known = {}
        for e in entries:
            bid, ib, cb, refs = struct.unpack_from('<QQHH', e)
            known[bid] = (ib, cb)
            total = (cb + 16 + 63) // 64 * 64
            where = 'block %#x at %d' % (bid, ib)
            if ib % 64 or ib + total > len(d):
                self.fault('%s: misplaced' % where)
                continue
            self.spans.append((ib, ib + total, where))
            tcb, wsig, dcrc, tbid = struct.unpack_from('<HHIQ', d, ib + total - 16)
            if (tcb, tbid) != (cb, bid):
                self.fault('%s: trailer says %d bytes, bid %#x' % (where, tcb, tbid))
            if wsig != sig(ib, bid):
                self.fault('%s: signature' % where)
            if dcrc != crc(d[ib:ib + cb]):
                self.fault('%s: CRC' % where)
            if refs < 2:
                self.fault('%s: reference count %d' % (where, refs))
        return known

    def nodes(self, entries, blocks):
        nids = {struct.unpack_from('<Q', e)[0] for e in entries}
        heaps = 0
        for e in entries:
            nid, data_bid, sub_bid, parent = struct.unpack_from('<QQQI', e)
            where = 'node %#x' % nid
            if data_bid not in blocks:
                self.fault('%s: data block %#x not in the block tree' % (where, data_bid))
                continue
            if sub_bid and sub_bid not in blocks:
                self.fault('%s: subnode block %#x not in the block tree' % (where, sub_bid))
            if parent and parent not in nids:
                self.fault('%s: parent %#x is not a node' % (where, parent))
            if data_bid & 0x2:
                continue  # an internal block (data tree), not a heap
            ib, cb = blocks[data_bid]
            heaps += self.heap(where, self.data[ib:ib + cb])
        return heaps

    def heap(self, where, block):
        if len(block) < 12:
            self.fault('%s: block too short for a heap' % where)
            return 0
        ib_map, hsig, client, _, _ = struct.unpack_from('<HBBII', block)
        if hsig != 0xEC or client not in (0xBC, 0x7C, 0xB5):
            return 0  # not a heap-on-node (a named-property stream, for instance)
        if ib_map % 2 or ib_map + 4 > len(block):
            self.fault('%s: heap page map at %d' % (where, ib_map))
            return 0
        allocs, _ = struct.unpack_from('<HH', block, ib_map)
        if ib_map + 4 + 2 * (allocs + 1) > len(block):
            self.fault('%s: heap page map runs past the block' % where)
            return 0
        offsets = struct.unpack_from('<%dH' % (allocs + 1), block, ib_map + 4)
        if offsets[0] != 12 or any(a > b for a, b in zip(offsets, offsets[1:])) or offsets[-1] > ib_map:
            self.fault('%s: heap allocations out of order or past the page map' % where)
        return 1

    def overlaps(self):
        spans = sorted(self.spans)
        for (a0, a1, a), (b0, b1, b) in zip(spans, spans[1:]):
            if b0 < a1:
                self.fault('%s overlaps %s' % (a, b))


def check(path):
    with open(path, 'rb') as f:
        data = f.read()
    c = Checker(data)
    if len(data) < 564:
        print('%s: too short for a PST header' % path)
        return 1
    nbt_root, bbt_root = c.header()
    bbt, bbt_depth = c.tree(0x80, bbt_root, 24)
    nbt, nbt_depth = c.tree(0x81, nbt_root, 32)
    blocks = c.blocks(bbt)
    heaps = c.nodes(nbt, blocks)
    c.overlaps()
    for text in c.faults:
        print('fault: ' + text)
    print('%s: %d nodes (node tree depth %d), %d blocks (block tree depth %d), %d heaps, %d faults'
          % (path, len(nbt), nbt_depth, len(bbt), bbt_depth, heaps, len(c.faults)))
    return 1 if c.faults else 0


if __name__ == '__main__':
    sys.exit(check(sys.argv[1]))
