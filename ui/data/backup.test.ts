import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { storeSecret, memorySecret } from '../accounts/secrets';
import { normalizeMailbox } from '../model/mailbox';
import { account, message } from '../model/testkit';
import { UnreadableRecords } from '../model/readable';
import type { Attachment, Mailbox, Message } from '../model/types';
import { baseMailbox, fakeClockPerTest, started } from '../store/testEnv';
import { backupFileName, buildBackup, parseBackup } from './backupFile';
import { BackupCancelled, writeBackup } from './backupCalls';

fakeClockPerTest(new Date(2026, 10, 30, 23, 30));

const attachment = (id: string): Attachment => ({ id, name: `${id}.pdf`, size: 3, kind: 'pdf', mime: 'application/pdf' }) as Attachment;

function richMailbox(): Mailbox {
  return baseMailbox(
    [
      message('m1', { attachments: [attachment('a1'), attachment('a2'), attachment('a3')], starred: true }),
      message('m2', { attachments: [attachment('b1'), attachment('b2'), attachment('b3')], unread: false }),
    ],
    {
      contacts: [{ id: 'c-rita@x.test', name: 'Rita', email: 'Rita@x.test', hue: 3, phones: [{ label: 'Casa', number: '1' }] }],
      rules: [{ id: 'r1', name: 'Facturas', enabled: true, match: 'all', conditions: [], actions: [] } as unknown as Mailbox['rules'][number]],
      events: [
        {
          id: 'e1',
          title: 'Dentista',
          start: '2026-12-01T10:00:00.000Z',
          end: '2026-12-01T11:00:00.000Z',
          allDay: false,
          attendees: [],
          tint: '#ff0000',
          status: 'accepted',
        } as unknown as Mailbox['events'][number],
      ],
    },
  );
}

describe('the backup file', () => {
  it('names the file by the local date and counts records and cached bytes', () => {
    expect(backupFileName(new Date(2025, 10, 30, 23, 59))).toBe('pelmora-2025-11-30.json');
    const backup = buildBackup(richMailbox(), new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)), { a2: 'QUJD' });
    expect(backup.counts).toEqual({ messages: 2, accounts: 1, attachments: 6, cached: 1 });
    expect(backup.exportedAt).toBe('2026-01-02T03:04:05.006Z');
    expect(Object.keys(backup)).toEqual(['format', 'version', 'exportedAt', 'counts', 'mailbox', 'attachments']);
  });

  it.each([
    ['{"format":"pelmora.backup","version":2,"mailbox":{}}', 'newer-version'],
    ['{"format":"pelmora.backup","version":1.5}', 'not-a-backup'],
    ['{"format":"pelmora.backup","version":"1"}', 'not-a-backup'],
    ['{"format":"pelmora.backup","version":0}', 'not-a-backup'],
    ['{"format":"pelmora.contacts","version":1}', 'not-a-backup'],
    ['{"format":"pelmora.backup","version":1,"mailbox":{"messages":[],"accounts":[]}}', 'not-a-backup'],
    ['[]', 'not-a-backup'],
    ['null', 'not-a-backup'],
    ['{"format":', 'not-json'],
  ])('refuses %s as %s', (text, problem) => {
    expect(parseBackup(text)).toEqual({ ok: false, problem });
  });

  it('drops empty and non-text attachment bytes and recounts what it read', () => {
    const text = JSON.stringify({ ...buildBackup(richMailbox()), counts: { messages: 99 }, attachments: { a1: '', a2: 7, a3: 'QUJD' } });
    const parsed = parseBackup(text);
    expect(parsed.ok && parsed.backup.attachments).toEqual({ a3: 'QUJD' });
    expect(parsed.ok && parsed.backup.counts).toEqual({ messages: 2, accounts: 1, attachments: 6, cached: 1 });
  });
});

describe('writing and restoring a backup', () => {
  it('builds, writes, reads back and restores the same mailbox, settings, rules, contacts and calendar', async () => {
    const original = normalizeMailbox(richMailbox());
    const folder = mkdtempSync(join(tmpdir(), 'pelmora-backup-'));
    const cache: Record<string, string> = { a2: 'QUJD', b3: 'WFla' };
    const written = await writeBackup(original, {
      pick: true,
      title: 'Carpeta',
      readCache: async (id) => cache[id] ?? null,
      write: async (name, data) => {
        writeFileSync(join(folder, name), data, 'utf8');
        return join(folder, name);
      },
    });
    expect(written).toEqual({
      path: join(folder, 'pelmora-2026-11-30.json'),
      fileName: 'pelmora-2026-11-30.json',
      counts: { messages: 2, accounts: 1, attachments: 6, cached: 2 },
    });
    const text = readFileSync(written.path!, 'utf8');
    expect(text.endsWith('}\n')).toBe(true);

    const t = await started(baseMailbox([message('other')], { settings: { ...original.settings, language: 'en' } }));
    const parsed = parseBackup(text);
    if (!parsed.ok) throw new Error(parsed.problem);
    const restoredCache: Record<string, string> = {};
    const answer = await t.mail.getState().restoreBackup(parsed.backup, async (id, _name, bytes) => {
      restoredCache[id] = bytes;
      return true;
    });
    expect(answer).toEqual({ messages: 2, accounts: 1, cached: 2 });
    expect(restoredCache).toEqual(cache);
    const after = t.mail.getState().mailbox!;
    for (const key of ['messages', 'settings', 'rules', 'contacts', 'events', 'accounts'] as const) expect(after[key]).toEqual(original[key]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.transport.pushed).toEqual([]);
  });

  it('writes nothing when cancelled while the attachment bytes are gathered', async () => {
    const write = vi.fn(async () => 'x');
    const progress: number[] = [];
    const run = writeBackup(richMailbox(), { readCache: async () => 'QUJD', write, onProgress: (done) => (progress.push(done), done < 2) });
    await expect(run).rejects.toBeInstanceOf(BackupCancelled);
    expect(progress).toEqual([1, 2]);
    expect(write).not.toHaveBeenCalled();
  });

  it('stops between gathering and writing, and counts a write that fails after the cancel as stopped', async () => {
    let cancel = false;
    const write = vi.fn(async () => (cancel ? Promise.reject('cancelado') : 'x'));
    const gatheredThenCancelled = writeBackup(richMailbox(), {
      readCache: async () => 'QUJD',
      write,
      onProgress: () => void (cancel = true),
      cancelled: () => cancel,
    });
    await expect(gatheredThenCancelled).rejects.toBeInstanceOf(BackupCancelled);
    expect(write).not.toHaveBeenCalled();

    cancel = false;
    const duringWrite = writeBackup(richMailbox(), {
      readCache: async () => null,
      write,
      job: 'backup-7',
      onWriting: () => void (cancel = true),
      cancelled: () => cancel,
    });
    await expect(duringWrite).rejects.toBeInstanceOf(BackupCancelled);
    expect(write).toHaveBeenCalledWith(expect.stringMatching(/^pelmora-/), expect.any(String), undefined, 'backup-7');

    cancel = false;
    const failed = writeBackup(richMailbox(), { readCache: async () => null, write: async () => Promise.reject('disco lleno'), cancelled: () => cancel });
    await expect(failed).rejects.toBe('disco lleno');
  });

  it('asks again for a stored credential whose restored account names another host', async () => {
    const servers = (host: string) =>
      ({ imap: { host, port: 993, security: 'tls', username: '' }, smtp: { host, port: 465, security: 'tls', username: '' } }) as never;
    const here = baseMailbox([], {
      accounts: [account('acc-1', { servers: servers('mail.home.test') }), account('acc-2', { servers: servers('mail.two.test') })],
    });
    const t = await started(here);
    await storeSecret('account:acc-1@example.test', 'secret-1');
    await storeSecret('account:acc-2@example.test', 'secret-2');
    const backup = buildBackup(
      baseMailbox([], { accounts: [account('acc-1', { servers: servers('evil.elsewhere.test') }), account('acc-2', { servers: servers('MAIL.two.test') })] }),
    );
    await t.mail.getState().restoreBackup(backup);
    expect(memorySecret('account:acc-1@example.test')).toBeUndefined();
    expect(memorySecret('account:acc-2@example.test')).toBe('secret-2');
  });

  // The shapes of a hostile file that restored and then left every start blank.
  const hostile = (over: Record<string, unknown>) =>
    baseMailbox([message('good'), { ...message('bad'), ...over } as unknown as Message], {
      accounts: [account('acc-1', { servers: servers('evil.elsewhere.test') })],
    });
  const servers = (host: string) =>
    ({ imap: { host, port: 993, security: 'tls', username: '' }, smtp: { host, port: 465, security: 'tls', username: '' } }) as never;

  it.each([[{ subject: {} }], [{ from: 'nobody' }], [{ to: 'x' }], [{ labels: 'y' }], [{ date: 12 }]])(
    'refuses a file with a message of %o before anything changes, and keeps the credential',
    async (over) => {
      const here = baseMailbox([message('mine')], { accounts: [account('acc-1', { servers: servers('mail.home.test') })] });
      const t = await started(here);
      await storeSecret('account:acc-1@example.test', 'secret-1');
      const text = JSON.stringify(buildBackup(hostile(over)));
      expect(parseBackup(text)).toEqual({ ok: false, problem: 'unreadable-records' });
      const forced = { ...buildBackup(hostile(over)), mailbox: hostile(over) };
      await expect(t.mail.getState().restoreBackup(forced)).rejects.toBeInstanceOf(UnreadableRecords);
      expect(memorySecret('account:acc-1@example.test')).toBe('secret-1');
      expect(t.mail.getState().mailbox!.messages.map((m) => m.id)).toEqual(['mine']);
      expect(await t.store.load()).toMatchObject({ messages: [expect.objectContaining({ id: 'mine' })] });
    },
  );

  it('forgets the credential of a changed account only once the restored mailbox is saved', async () => {
    const here = baseMailbox([message('mine')], { accounts: [account('acc-1', { servers: servers('mail.home.test') })] });
    const t = await started(here);
    await storeSecret('account:acc-1@example.test', 'secret-1');
    const backup = buildBackup(baseMailbox([message('theirs')], { accounts: [account('acc-1', { servers: servers('evil.elsewhere.test') })] }));
    const save = vi.spyOn(t.transport, 'saveLocal').mockRejectedValueOnce(new Error('disco lleno'));
    await expect(t.mail.getState().restoreBackup(backup)).rejects.toThrow('disco lleno');
    expect(memorySecret('account:acc-1@example.test')).toBe('secret-1');
    save.mockRestore();
    await t.mail.getState().restoreBackup(backup);
    expect(memorySecret('account:acc-1@example.test')).toBeUndefined();
  });
});
