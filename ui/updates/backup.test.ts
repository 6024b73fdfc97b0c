// @vitest-environment jsdom
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { installScriptedShell, removeScriptedShell } from '../bridge/testing/scriptedShell';
import { parseBackup } from '../data/backupFile';
import { writeBackup } from '../data/backupCalls';
import { normalizeMailbox } from '../model/mailbox';
import { message } from '../model/testkit';
import type { Attachment } from '../model/types';
import { baseMailbox, fakeClockPerTest, started } from '../store/testEnv';
import { backupBeforeUpdate } from './backup';

fakeClockPerTest(new Date(2026, 11, 15, 3, 0));

const attachment = (id: string): Attachment => ({ id, name: `${id}.pdf`, size: 3, kind: 'pdf', mime: 'application/pdf' }) as Attachment;

afterEach(() => removeScriptedShell());

describe('the backup before an update', () => {
  it('is the data section backup: written through the shell to a real file, it restores attachments and counts', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'pelmora-update-backup-'));
    const cache: Record<string, string> = { a1: 'QUJD', b2: 'WFla' };
    const written: string[] = [];
    installScriptedShell((cmd, args) => {
      if (cmd === 'attachment_cache_read') return { ok: true, value: cache[String(args.id)] ?? null };
      if (cmd === 'backup_write') {
        const path = join(folder, String(args.name));
        writeFileSync(path, String(args.data), 'utf8');
        written.push(path);
        return { ok: true, value: path };
      }
      return { ok: false, error: `unexpected ${cmd}` };
    });
    const original = normalizeMailbox(
      baseMailbox([
        message('m1', { attachments: [attachment('a1'), attachment('a2')] }),
        message('m2', { attachments: [attachment('b1'), attachment('b2')], unread: false }),
      ]),
    );

    const path = await backupBeforeUpdate(original);
    expect(path).toBe(join(folder, 'pelmora-2026-12-15.json'));
    expect(written).toEqual([path]);
    const fromUpdate = readFileSync(path!, 'utf8');
    // The data section's backup of the same mailbox, its text handed back instead of a path.
    const fromData = (await writeBackup(original, { write: async (_name, data) => data })).path;
    expect(fromUpdate).toBe(fromData);

    const parsed = parseBackup(fromUpdate);
    if (!parsed.ok) throw new Error(parsed.problem);
    expect(parsed.backup.counts).toEqual({ messages: 2, accounts: original.accounts.length, attachments: 4, cached: 2 });
    const t = await started(baseMailbox([message('other')]));
    const restored: Record<string, string> = {};
    const answer = await t.mail.getState().restoreBackup(parsed.backup, async (id, _name, bytes) => {
      restored[id] = bytes;
      return true;
    });
    expect(answer).toEqual({ messages: 2, accounts: original.accounts.length, cached: 2 });
    expect(restored).toEqual(cache);
    expect(t.mail.getState().mailbox!.messages).toEqual(original.messages);
  });

  it('answers no path when the shell cannot write', async () => {
    installScriptedShell((cmd) => (cmd === 'backup_write' ? { ok: false, error: 'disco lleno' } : { ok: true, value: null }));
    expect(await backupBeforeUpdate(normalizeMailbox(baseMailbox([message('m1')])))).toBeNull();
  });
});
