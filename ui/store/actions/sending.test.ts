import { vi } from 'vitest';
import { message } from '../../model/testkit';
import type { Message } from '../../model/types';
import type { SendOutcome } from '../../replica/transport';
import { baseMailbox, lastToast, started, fakeClockPerTest } from '../testEnv';

const NOW = new Date(2026, 2, 18, 10, 0);
fakeClockPerTest(NOW);

describe('sending', () => {
  const outbox = (id: string, over: Partial<Message> = {}) => message(id, { accountId: 'acc-1', folder: 'outbox', ...over });

  function sender(answers: SendOutcome[], gate?: Promise<void>) {
    const sent: string[] = [];
    return {
      sent,
      send: async (m: Message) => {
        sent.push(m.id);
        if (gate) await gate;
        return answers.shift() ?? { ok: true };
      },
    };
  }

  it('answers "recipient" without a valid To address and changes nothing', async () => {
    const { mail } = await started();
    const before = mail.getState().mailbox;
    mail.getState().updateDraft({ to: 'no es una dirección' });
    expect(await mail.getState().sendDraft()).toEqual({ ok: false, code: 'recipient' });
    expect(mail.getState().mailbox).toBe(before);
  });

  it('sends a reply, marks the replied message and removes its saved draft', async () => {
    const { mail } = await started(baseMailbox([message('a'), message('draft-1', { folder: 'drafts' })]));
    mail
      .getState()
      .openCompose({ id: 'draft-1', accountId: 'acc-1', to: 'bob@example.test', subject: '', body: 'Hola', inReplyTo: { id: 'a', kind: 'reply-all' } });
    const result = await mail.getState().sendDraft();
    expect(result.ok).toBe(true);
    const m = mail.getState().mailbox!;
    expect(m.messages[0]).toMatchObject({ folder: 'sent', subject: '(sin asunto)', threadId: 'th-a', unread: false });
    expect(m.messages.find((x) => x.id === 'a')?.dispatch).toBe('reply-all');
    expect(m.messages.some((x) => x.id === 'draft-1')).toBe(false);
  });

  it('the walk skips held, busy and no longer due messages, and toasts what went out', async () => {
    let open!: () => void;
    const gate = new Promise<void>((resolve) => (open = resolve));
    const s = sender([{ ok: true }, { ok: true }], gate);
    const t = await started(baseMailbox([outbox('o1', { subject: 'Uno' }), outbox('o2'), outbox('o3', { subject: 'Tres' })]), {}, (env) => {
      Object.assign(env.transport, { send: s.send });
    });
    // The start-up walk is sending o1 and waits for its answer.
    expect(s.sent).toEqual(['o1']);
    t.mail.getState().applyRemote([{ kind: 'put', message: outbox('o2', { subject: 'held' }) }]);
    t.mail.getState().cancelScheduled(['o1', 'o3']);
    expect(await t.mail.getState().retrySend('o1')).toEqual({ ok: false, code: 'busy', detail: 'ya se está intentando' });
    open();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.sent).toEqual(['o1']);
    const folders = Object.fromEntries(t.mail.getState().mailbox!.messages.map((m) => [m.id, m.folder]));
    expect(folders).toEqual({ o1: 'sent', o2: 'outbox', o3: 'drafts' });
    expect(lastToast()).toMatchObject({ title: 'Salió el correo programado', description: 'Uno' });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(s.sent).toEqual(['o1']);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(s.sent).toEqual(['o1', 'o2']);
  });

  it('records a failure with its code and next attempt, and a retry sends at once', async () => {
    const s = sender([{ ok: false, code: 'timeout', detail: 'lento' }, { ok: true }]);
    const t = await started(baseMailbox([outbox('o1')]), {}, (env) => {
      Object.assign(env.transport, { send: s.send });
    });
    expect(t.mail.getState().mailbox!.messages[0]).toMatchObject({
      folder: 'outbox',
      sendError: 'timeout',
      sendDetail: 'lento',
      sendAttempts: 1,
      sendAfter: new Date(NOW.getTime() + 30_000).toISOString(),
    });
    expect(await t.mail.getState().retrySend('o1')).toEqual({ ok: true });
    expect(t.mail.getState().mailbox!.messages[0].folder).toBe('sent');
  });
});

describe('closing compose', () => {
  it('saves nothing for an untouched new draft, saves a written one, and removes a saved draft emptied of everything', async () => {
    const t = await started();
    const count = () => t.mail.getState().mailbox!.messages.length;
    t.mail.getState().openCompose({ accountId: 'acc-1' });
    t.mail.getState().closeCompose();
    expect(count()).toBe(3);
    t.mail.getState().openCompose({ accountId: 'acc-1' });
    t.mail.getState().updateDraft({ to: 'bob@example.test', subject: 'Hola' });
    t.mail.getState().closeCompose();
    const saved = t.mail.getState().mailbox!.messages[0];
    expect([count(), saved.folder, saved.subject]).toEqual([4, 'drafts', 'Hola']);
    t.mail.getState().openCompose({ id: saved.id, accountId: 'acc-1', to: 'bob@example.test', subject: 'Hola' });
    t.mail.getState().updateDraft({ to: '', subject: '', body: '' });
    t.mail.getState().closeCompose();
    expect(count()).toBe(3);
  });
});

describe('draft signatures', () => {
  it('puts a signature with its picture in the draft and takes both out again', async () => {
    const picture = { id: 'sgn-1', name: 'logo.png', mime: 'image/png', size: 3, data: 'data:image/png;base64,AAA' };
    const signature = { id: 's1', name: 'Trabajo', body: 'Ana', isDefault: false, appendOnReply: true, inline: [picture] };
    const t = await started(baseMailbox(undefined, { signatures: [signature] }));
    t.mail.getState().openCompose({ accountId: 'acc-1', body: 'Hola' });
    expect(t.mail.getState().draft).toMatchObject({ body: 'Hola\n\n-- \nAna\n\n[cid:sgn-1]', inline: [picture] }); // the only signature
    t.mail.getState().removeDraftSignature();
    expect(t.mail.getState().draft).toMatchObject({ body: 'Hola', inline: [] });
    t.mail.getState().setDraftSignature('nope');
    expect(t.mail.getState().draft.body).toBe('Hola');
    t.mail.getState().setDraftSignature('s1');
    expect(t.mail.getState().draft.body).toBe('Hola\n\n-- \nAna\n\n[cid:sgn-1]');
    expect(t.mail.getState().draft.inline).toEqual([picture]);
    t.mail.getState().removeDraftSignature();
    expect(t.mail.getState().draft).toMatchObject({ body: 'Hola', inline: [] });
  });
});

describe('applyTemplateToDraft', () => {
  const signature = { id: 'sig-1', name: 'Firma', body: 'Ana\nPelmora', isDefault: true, appendOnReply: true };
  const templates = [
    { id: 'tpl-1', name: 'Pedido', subject: 'Pedido {{numero}}', body: 'El pedido {{numero}} sale hoy.' },
    { id: 'tpl-2', name: 'Sin asunto', subject: '', body: 'Gracias.' },
  ];
  const withDraft = async (body: string, subject = 'Asunto mío') => {
    const t = await started(baseMailbox(undefined, { signatures: [signature], templates }));
    t.mail.getState().updateDraft({ body, subject });
    return t;
  };
  const block = '-- \nAna\nPelmora';

  it.each([
    ['append keeps the line, then the template, then the signature', `Una línea.\n\n${block}`, 'append', `Una línea.\n\nEl pedido 42 sale hoy.\n\n${block}`],
    ['append to an empty body is the template alone', `${block}`, 'append', `El pedido 42 sale hoy.\n\n${block}`],
    ['replace drops what was written but keeps the signature', `Una línea.\n\n${block}`, 'replace', `El pedido 42 sale hoy.\n\n${block}`],
    ['without a signature nothing is added', 'Una línea.', 'append', 'Una línea.\n\nEl pedido 42 sale hoy.'],
  ] as const)('%s', async (_, body, mode, expected) => {
    const { mail } = await withDraft(body);
    mail.getState().applyTemplateToDraft('tpl-1', { numero: '42' }, mode);
    expect(mail.getState().draft).toMatchObject({ body: expected, subject: 'Pedido 42' });
  });

  it('keeps the subject when the template has none, and does nothing for an unknown id', async () => {
    const { mail } = await withDraft('Hola');
    mail.getState().applyTemplateToDraft('tpl-2');
    expect(mail.getState().draft).toMatchObject({ body: 'Gracias.', subject: 'Asunto mío' });
    const before = mail.getState().draft;
    mail.getState().applyTemplateToDraft('tpl-nope', {}, 'append');
    expect(mail.getState().draft).toBe(before);
  });
});
