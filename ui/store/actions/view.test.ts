import { vi } from 'vitest';
import { message } from '../../model/testkit';
import { baseMailbox, lastToast, started, fakeClockPerTest } from '../testEnv';

fakeClockPerTest(new Date(2026, 2, 18, 10, 0));

describe('rules', () => {
  it('answers the count, names the rule in the toast and undoes', async () => {
    const rule = {
      id: 'r',
      name: 'Boletines',
      enabled: true,
      conditions: [{ field: 'subject' as const, op: 'contains' as const, value: 'Subject' }],
      actions: [{ kind: 'star' as const }],
    };
    const t = await started(baseMailbox(undefined, { rules: [rule, { ...rule, id: 'off', enabled: false }] }));
    expect(t.mail.getState().applyRuleToExisting('off')).toBe(0);
    expect(lastToast()?.title).toBe('La regla está desactivada: activala para aplicarla a lo que ya tenés');
    expect(t.mail.getState().applyRuleToExisting('r')).toBe(3);
    expect(lastToast()).toMatchObject({ title: '«Boletines» tocó 3 correos', duration: 10000 });
    lastToast()!.action!.run();
    expect(t.mail.getState().mailbox!.messages.every((m) => !m.starred)).toBe(true);
  });
});

describe('letter windows', () => {
  it('outside the shell pops a letter out in the page, focuses it instead of a second one, and docks it', async () => {
    const t = await started();
    t.mail.getState().open('a');
    t.mail.getState().popOut('a');
    t.mail.getState().popOut('b');
    t.mail.getState().popOut('a');
    expect(t.mail.getState().letterWindows.map((w) => [w.messageId, w.z, w.native])).toEqual([
      ['a', 2, false],
      ['b', 1, false],
    ]);
    expect(t.mail.getState().openId).toBeNull();
    t.mail.getState().dockWindow('a');
    await vi.advanceTimersByTimeAsync(220);
    expect(t.mail.getState()).toMatchObject({ openId: 'a', revealId: 'a' });
    expect(t.mail.getState().letterWindows.map((w) => w.messageId)).toEqual(['b']);
  });

  it('in the shell writes the database first (at most 120 ms) and falls back to the page when no window opens', async () => {
    const calls: string[] = [];
    const t = await started(baseMailbox(), {
      desktop: () => true,
      windows: {
        openLetterWindow: async (id: string) => {
          calls.push(`open:${id}`);
          return id === 'a';
        },
        focusLetterWindow: async () => true,
        windowExists: async () => false,
        onLetterWindowDestroyed: (id: string, done: () => void) => {
          calls.push(`watch:${id}`);
          setTimeout(done, 1000);
          return () => undefined;
        },
        showCurrentWindow: async () => undefined,
      },
    });
    t.transport.saveLocal = async () => {
      calls.push('save');
      await new Promise((resolve) => setTimeout(resolve, 5000));
    };
    t.mail.getState().popOut('a');
    t.mail.getState().popOut('b');
    await vi.advanceTimersByTimeAsync(119);
    expect(calls).toEqual(['save', 'save']);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual(['save', 'save', 'open:a', 'watch:a', 'open:b']);
    expect(t.mail.getState().letterWindows.map((w) => [w.messageId, w.native])).toEqual([
      ['a', true],
      ['b', false],
    ]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.mail.getState().letterWindows.map((w) => w.messageId)).toEqual(['b']);
  });
});

describe('opening a draft', () => {
  it('a draft opens in compose with its attachments, the one without bytes too', async () => {
    const pdf = { id: 'a-ok', name: 'ok.pdf', size: 4, kind: 'pdf' as const, mime: 'application/pdf', file: 'data:application/pdf;base64,JVBERg==' };
    const big = { id: 'a-big', name: 'video.mp4', size: 30_000_000, kind: 'video' as const, mime: 'video/mp4' };
    const t = await started(baseMailbox([message('o3', { folder: 'drafts', attachments: [pdf, big] })]));
    t.mail.getState().open('o3');
    const s = t.mail.getState();
    expect(s.mailbox!.messages.find((m) => m.id === 'o3')!.folder).toBe('drafts');
    expect(s.composeOpen).toBe(true);
    expect(s.draft.attachments.map((a) => [a.name, !!a.data])).toEqual([
      ['ok.pdf', true],
      ['video.mp4', false],
    ]);
  });
});
