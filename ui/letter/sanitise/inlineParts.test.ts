import { describe, expect, it, vi } from 'vitest';
import type { Account, Message } from '../../model/types';
import { createInlinePartSource, inlineCacheLetters, inlinePartsOf } from './inlineParts';
import { LruCache } from './lru';

const account = {
  id: 'a1',
  name: 'A',
  email: 'ana@example.com',
  provider: 'imap',
  color: '#000',
  fromName: 'Ana',
  servers: { imap: { host: '127.0.0.1', port: 1143, security: 'none' }, smtp: { host: '127.0.0.1', port: 1025, security: 'none' } },
} as unknown as Account;

const letter = (id: string, html = '<img src="cid:logo">', extra: Partial<Message> = {}) =>
  ({ id, html, remote: { folder: 'INBOX', uid: 7, uidValidity: 1 }, inline: [], ...extra }) as unknown as Message;

const part = { name: 'logo.png', mime: 'image/png', size: 3, dataBase64: 'AAAA', cid: '<logo>' };

describe('inline parts from the server', () => {
  it('keeps parts with a content id and bytes, as pictures', () => {
    expect(inlinePartsOf([part, { ...part, cid: null }, { ...part, dataBase64: '' }, { cid: 'x', dataBase64: 'QQ==' }])).toEqual([
      { id: 'logo', name: 'logo.png', mime: 'image/png', size: 3, data: 'data:image/png;base64,AAAA', width: 100 },
      { id: 'x', name: 'x', mime: 'application/octet-stream', size: 0, data: 'data:application/octet-stream;base64,QQ==', width: 100 },
    ]);
  });

  it('asks once per message: a second showing joins the first request, then reads the cache', async () => {
    const fetcher = vi.fn(async () => [part]);
    const source = createInlinePartSource(fetcher);
    const [a, b] = await Promise.all([source.fetchInlineParts(letter('m1'), account), source.fetchInlineParts(letter('m1'), account)]);
    expect(a).toEqual(b);
    await source.fetchInlineParts(letter('m1'), account);
    expect(fetcher).toHaveBeenCalledTimes(1);
    expect(fetcher).toHaveBeenCalledWith(account, 'INBOX', 7);
  });

  it('does not keep failures or empty answers', async () => {
    const fetcher = vi.fn<() => Promise<(typeof part)[] | null>>().mockRejectedValueOnce(new Error('down')).mockResolvedValueOnce([]).mockResolvedValue([part]);
    const source = createInlinePartSource(fetcher);
    expect(await source.fetchInlineParts(letter('m1'), account)).toEqual([]);
    expect(await source.fetchInlineParts(letter('m1'), account)).toEqual([]);
    expect(await source.fetchInlineParts(letter('m1'), account)).toHaveLength(1);
    expect(fetcher).toHaveBeenCalledTimes(3);
  });

  it('asks nothing without a server copy or an IMAP server', async () => {
    const fetcher = vi.fn(async () => [part]);
    const source = createInlinePartSource(fetcher);
    expect(await source.fetchInlineParts(letter('m1', '', { remote: undefined }), account)).toEqual([]);
    expect(await source.fetchInlineParts(letter('m1'), { ...account, servers: undefined })).toEqual([]);
    expect(fetcher).not.toHaveBeenCalled();
  });

  it('forgets the least recently shown letters past its bound', async () => {
    const fetcher = vi.fn(async () => [part]);
    const source = createInlinePartSource(fetcher);
    for (let n = 0; n <= inlineCacheLetters; n++) await source.fetchInlineParts(letter(`m${n}`), account);
    expect(source.cache.size).toBe(inlineCacheLetters);
    await source.fetchInlineParts(letter('m0'), account);
    expect(fetcher).toHaveBeenCalledTimes(inlineCacheLetters + 2);
  });

  it('lays the server parts over the stored ones only when the HTML names cid', async () => {
    const fetcher = vi.fn(async () => [part]);
    const source = createInlinePartSource(fetcher);
    const stored = [{ id: 'logo', name: 'old', mime: 'image/gif', size: 1, data: 'data:image/gif;base64,R0=' }];
    const map = await source.inlineDataByCid(letter('m1', '<img src="CID:logo">', { inline: stored }), account);
    expect(map.get('logo')).toBe('data:image/png;base64,AAAA');
    const plain = await source.inlineDataByCid(letter('m2', '<p>x</p>', { inline: stored }), account);
    expect(plain.get('logo')).toBe('data:image/gif;base64,R0=');
    expect(fetcher).toHaveBeenCalledTimes(1);
  });
});

describe('LruCache', () => {
  it('is bounded by weight as well as by count', () => {
    const cache = new LruCache<string, string>(10, 5, (v) => v.length);
    cache.set('a', 'xx');
    cache.set('b', 'yy');
    cache.get('a');
    cache.set('c', 'zz');
    expect([cache.has('a'), cache.has('b'), cache.has('c')]).toEqual([true, false, true]);
    expect(cache.weight).toBe(4);
    cache.set('d', 'too heavy');
    expect(cache.has('d')).toBe(false);
  });
});
