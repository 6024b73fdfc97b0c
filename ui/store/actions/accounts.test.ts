import { vi } from 'vitest';
import { account, message } from '../../model/testkit';
import type { Mailbox } from '../../model/types';
import { baseMailbox, lastToast, messageIds, started, testEnv, fakeClockPerTest } from '../testEnv';

fakeClockPerTest(new Date(2026, 2, 18, 10, 0));

describe('accounts', () => {
  it('keeps a credential another account still uses and never deletes the removed mail on the server', async () => {
    const shared = { credentialRef: 'account:same@example.test' };
    const stored = baseMailbox([message('a', { accountId: 'acc-1' }), message('b', { accountId: 'acc-2' })], {
      accounts: [account('acc-1', shared), account('acc-2', shared)],
    });
    const t = await started(stored);
    const result = await t.mail.getState().removeAccount('acc-1');
    expect(result).toEqual({ ok: true, removed: { messages: 1, events: 0, signatures: 0, boxes: 0 }, credentialForgotten: false });
    await vi.advanceTimersByTimeAsync(250);
    const drop = t.transport.pushed.flat().find((op) => op.kind === 'drop');
    expect(drop).toEqual({ kind: 'drop', id: 'a', local: true });
  });

  it('refuses a password account with an empty secret and keeps accounts unchanged', async () => {
    const t = await started();
    const before = t.mail.getState().mailbox!.accounts;
    expect(await t.mail.getState().addAccount(account('acc-9'), '')).toEqual({ ok: false, persisted: false, error: 'empty' });
    expect(t.mail.getState().mailbox!.accounts).toBe(before);
    expect(await t.mail.getState().updateAccount({ ...account('acc-1'), email: 'new@example.test' }, undefined, 'account:acc-1@example.test')).toEqual({
      ok: false,
      persisted: false,
      error: 'credential',
    });
  });

  it('removing the shown account shows all accounts; keepMessages keeps the mail', async () => {
    const t = await started(baseMailbox([message('a')]));
    t.mail.getState().setAccount('acc-1');
    const result = await t.mail.getState().removeAccount('acc-1', { keepMessages: true });
    expect(result.removed.messages).toBe(0);
    expect(t.mail.getState().accountId).toBe('');
    expect(messageIds(t.mail.getState().mailbox)).toEqual(['a']);
  });
});

describe('account checks outside the shell', () => {
  it('asks the demonstration server when the form test gives no answer, and records saved checks', async () => {
    const { FakeTransport } = await import('../../demo/fakeTransport');
    const { accountFormFor } = await import('../../accounts/providers');
    const stored = baseMailbox(undefined, {
      accounts: [
        account('acc-1', {
          email: 'a@x.example',
          servers: {
            imap: { host: 'imap.x.example', port: 993, security: 'tls', username: '' },
            smtp: { host: 'smtp.x.example', port: 465, security: 'tls', username: '' },
          },
        }),
      ],
    });
    const t = await started(stored, { transport: new FakeTransport({ storage: null, seed: () => stored }) });
    const form = { ...accountFormFor('a@x.example', 'X'), password: 'abcd' };
    expect(await t.mail.getState().probeAccount(form, 'imap')).toMatchObject({ ok: true, code: 'ok', detail: 'imap.x.example:993' });
    const outcomes = await t.mail.getState().checkAccount('acc-1');
    expect(outcomes.map((o) => [o.protocol, o.code])).toEqual([
      ['imap', 'credential'],
      ['smtp', 'credential'],
    ]);
    expect(t.mail.getState().mailbox!.accounts[0].check).toMatchObject({ imap: { ok: false, code: 'credential' }, smtp: { ok: false } });
    expect(await t.mail.getState().reconnectAccount('acc-1')).toEqual({ ok: false, code: 'config' });
  });
});

describe('search', () => {
  it('answers three empty lists without a mailbox and finds by subject with one', async () => {
    const t = testEnv(baseMailbox());
    expect(await t.mail.getState().search('subject')).toEqual({ messages: [], contacts: [], labels: [] });
    await t.mail.getState().init();
    expect((await t.mail.getState().search('Subject b')).messages.map((m) => m.id)).toContain('b');
  });
});

describe('starting over and older mail', () => {
  it('reset brings a fresh mailbox and a neutral view; restore pushes nothing', async () => {
    const t = await started();
    t.mail.getState().open('a');
    t.mail.getState().setSelection(['a', 'b', 'a']);
    expect(t.mail.getState().selection).toEqual(['a', 'b']);
    t.store.stored = baseMailbox([message('fresh')]);
    await t.mail.getState().reset();
    expect(t.mail.getState()).toMatchObject({ openId: null, selection: [], letterWindows: [], burning: [] });
    const restored = await t.mail.getState().restoreBackup({ mailbox: baseMailbox([message('r1'), message('r2')]) });
    expect(restored).toEqual({ messages: 2, accounts: 1, cached: 0 });
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.transport.pushed).toEqual([]);
  });

  it('restores label and account colours only as a hex colour or one theme variable', async () => {
    const t = await started();
    const cases: [string, string][] = [
      ['#8b5cf6', '#8b5cf6'],
      ['var(--wax)', 'var(--wax)'],
      ['red; background: url(https://tracker.test/x)', 'var(--airmail)'],
      ['expression(alert(1))', 'var(--airmail)'],
      ['var(--a), url(x)', 'var(--airmail)'],
    ];
    const backup = baseMailbox([message('r1')], {
      accounts: cases.map(([colour], i) => account(`acc-${i}`, { color: colour })),
      labels: cases.map(([colour], i) => ({ id: `lab-${i}`, name: `L${i}`, color: colour })),
    });
    await t.mail.getState().restoreBackup({ mailbox: backup });
    const restored = t.mail.getState().mailbox!;
    expect(restored.accounts.map((a) => a.color)).toEqual(cases.map(([, kept]) => kept));
    expect(restored.labels.map((l) => l.color)).toEqual(cases.map(([, kept]) => kept));
    expect(t.store.stored!.labels.map((l) => l.color)).toEqual(cases.map(([, kept]) => kept));
  });

  it('pages back every shown account until each has nothing older, and keeps going after a failure', async () => {
    const stored = baseMailbox([message('a1', { accountId: 'acc-1' }), message('b1', { accountId: 'acc-2' })], {
      accounts: [account('acc-1'), account('acc-2')],
    });
    const t = await started(stored);
    // acc-1 has one older letter on the server, acc-2 none
    const left = new Map([['acc-1', [message('a0', { accountId: 'acc-1' })]]]);
    const asked: string[] = [];
    Object.assign(t.transport, {
      // a method, as the real transport's is: it must be called on its transport
      async older(this: unknown, m: Mailbox, accountId: string) {
        expect(this).toBe(t.transport);
        asked.push(accountId);
        const more = left.get(accountId) ?? [];
        left.delete(accountId);
        return { ...m, messages: [...m.messages, ...more] };
      },
    });
    await t.mail.getState().loadOlder();
    expect(asked).toEqual(['acc-1', 'acc-2']);
    expect(messageIds(t.mail.getState().mailbox).sort()).toEqual(['a0', 'a1', 'b1']);
    expect(t.mail.getState().olderDone).toEqual(['acc-2\0inbox']);
    await t.mail.getState().loadOlder();
    expect(asked).toEqual(['acc-1', 'acc-2', 'acc-1']);
    expect(t.mail.getState().olderDone).toEqual(['acc-2\0inbox', 'acc-1\0inbox', '\0inbox']);
    await t.mail.getState().loadOlder();
    expect(asked).toHaveLength(3);

    // a shown account pages back alone; a failure is told and the button comes back
    t.mail.getState().setAccount('acc-2');
    t.mail.getState().setFolder('archive');
    Object.assign(t.transport, {
      older: async () => {
        throw 'caído';
      },
    });
    await t.mail.getState().loadOlder();
    expect(lastToast()).toMatchObject({ tone: 'error', title: 'No se pudo traer lo anterior' });
    expect(t.mail.getState().loadingOlder).toBe(false);
    expect(t.mail.getState().olderDone).not.toContain('acc-2\0archive');
  });
});

describe('importMail', () => {
  const file = (name: string, subjects: (string | [string, string])[], problem: { code: string; detail: string } | null = null) => ({
    file: name,
    problem,
    messages: subjects.map((s) => {
      const [subject, folder] = Array.isArray(s) ? s : [s, undefined];
      return {
        messageId: `<${subject}@x.test>`,
        subject,
        from: [{ email: 'ana@x.test' }],
        to: [],
        cc: [],
        bcc: [],
        replyTo: [],
        date: null,
        text: subject,
        html: null,
        preview: '',
        attachments: [],
        inline: [],
        ...(folder ? { folder } : {}),
      };
    }),
  });

  it('adds the messages of every file, files folders into boxes and reports problems', async () => {
    const pick = vi.fn(async () => [
      file('a.mbox', ['uno', 'dos']),
      file('b.pst', [
        ['tres', 'Clientes'],
        ['uno', 'Clientes'],
      ]),
      file('c.eml', [], { code: 'not-a-message', detail: 'los bytes no son un mensaje MIME' }),
    ]);
    const { mail } = await started(baseMailbox(), { pickMailFiles: pick });
    const result = await mail.getState().importMail('acc-1');
    expect(result).toEqual({
      added: 3,
      skipped: 1,
      files: 3,
      boxes: 1,
      problems: [{ file: 'c.eml', code: 'not-a-message', detail: 'los bytes no son un mensaje MIME' }],
    });
    const added = mail.getState().mailbox!.messages.slice(0, 3);
    expect(added.map((m) => [m.subject, m.folder, m.accountId, m.unread])).toEqual([
      ['uno', 'inbox', 'acc-1', false],
      ['dos', 'inbox', 'acc-1', false],
      ['tres', 'box', 'acc-1', false],
    ]);
    expect(mail.getState().mailbox!.boxes!.find((b) => b.id === added[2].boxId)?.name).toBe('Clientes');
    // The same files again add nothing.
    const before = mail.getState().mailbox;
    expect(await mail.getState().importMail('acc-1')).toMatchObject({ added: 0, skipped: 4, boxes: 0 });
    expect(mail.getState().mailbox).toBe(before);
  });

  it('answers no files and changes nothing when the user cancels', async () => {
    const { mail, transport } = await started(baseMailbox(), { pickMailFiles: async () => [] });
    const before = mail.getState().mailbox;
    expect(await mail.getState().importMail('acc-1')).toEqual({ added: 0, skipped: 0, files: 0, boxes: 0, problems: [] });
    await vi.advanceTimersByTimeAsync(1000);
    expect(mail.getState().mailbox).toBe(before);
    expect(transport.pushed).toEqual([]);
  });

  it('drops files that arrive after the user cancelled: nothing merged, nothing saved, nothing said', async () => {
    let cancel = false;
    const pick = async () => {
      cancel = true; // pressed while the answer was on its way
      return [file('a.mbox', ['uno', 'dos'])];
    };
    const { mail, transport } = await started(baseMailbox(), { pickMailFiles: pick });
    const before = mail.getState().mailbox;
    expect(await mail.getState().importMail('acc-1', () => cancel)).toEqual({ added: 0, skipped: 0, files: 0, boxes: 0, problems: [] });
    await vi.advanceTimersByTimeAsync(1000);
    expect(mail.getState().mailbox).toBe(before);
    expect(transport.pushed).toEqual([]);
    expect(await mail.getState().importMail('acc-1', () => false)).toMatchObject({ added: 2, files: 1 });
  });

  it('takes a file whose problem came after some of its messages went as a file without messages', async () => {
    const pick = async () => [
      file('a.mbox', ['uno']),
      file('roto.pst', ['dos', 'tres'], { code: 'unreadable', detail: 'roto.pst: el lector de .pst se cayó (señal 6)' }),
    ];
    const { mail } = await started(baseMailbox(), { pickMailFiles: pick });
    expect(await mail.getState().importMail('acc-1')).toEqual({
      added: 1,
      skipped: 0,
      files: 2,
      boxes: 0,
      problems: [{ file: 'roto.pst', code: 'unreadable', detail: 'roto.pst: el lector de .pst se cayó (señal 6)' }],
    });
    expect(mail.getState().mailbox!.messages.filter((m) => ['dos', 'tres'].includes(m.subject))).toEqual([]);
  });

  it.each([
    ['the answer failed part way', false, null],
    ['the user cancelled and the answer was cut', true, { added: 0, skipped: 0, files: 0, boxes: 0, problems: [] }],
  ])('merges and saves nothing when %s; the same import again brings each message once', async (_name, cancelled, expected) => {
    const answers = [null, [file('a.mbox', ['uno', 'dos'])], [file('a.mbox', ['uno', 'dos'])]];
    const { mail, transport } = await started(baseMailbox(), { pickMailFiles: async () => answers.shift() ?? null });
    const before = mail.getState().mailbox;
    expect(await mail.getState().importMail('acc-1', () => cancelled)).toEqual(expected);
    await vi.advanceTimersByTimeAsync(1000);
    expect(mail.getState().mailbox).toBe(before);
    expect(transport.pushed).toEqual([]);
    expect(await mail.getState().importMail('acc-1', () => false)).toMatchObject({ added: 2, skipped: 0 });
    expect(await mail.getState().importMail('acc-1', () => false)).toMatchObject({ added: 0, skipped: 2 });
    await vi.advanceTimersByTimeAsync(1000);
    expect(
      transport.pushed
        .flat()
        .map((op) => op.kind === 'put' && op.message.subject)
        .sort(),
    ).toEqual(['dos', 'uno']);
  });

  it('saves the imported messages with the next push', async () => {
    const { mail, transport } = await started(baseMailbox(), { pickMailFiles: async () => [file('a.eml', ['hola'])] });
    await mail.getState().importMail('acc-1');
    await vi.advanceTimersByTimeAsync(300);
    expect(transport.pushed.flat().map((op) => op.kind === 'put' && op.message.subject)).toEqual(['hola']);
  });
});
