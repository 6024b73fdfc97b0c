// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { installScriptedShell, removeScriptedShell } from '../../bridge/testing/scriptedShell';
import { translatorFor } from '../../i18n';
import { mailboxWith, message, person } from '../../model/testkit';
import { defaultSettings } from '../../model/settings';
import type { Mailbox, Rule } from '../../model/types';
import { quickRule } from '../../rules/quick';
import { toastLog } from '../port';
import { benchStore } from '../bench/benchStore';
import { runAttachmentCommand } from './AttachmentMenu';
import { deleteHoliday } from './DayMenu';
import { runMailCommand } from './runMailCommand';
import type { MenuCommand } from './types';

const t = translatorFor('es');

describe('deleteHoliday', () => {
  const holidays = [
    { id: 'hol-a', date: '2026-12-24', name: 'Nochebuena', countryCode: '' },
    { id: 'hol-b', date: '2026-12-24', name: 'Cumple', countryCode: '' },
  ];
  function storeWith(list: typeof holidays) {
    const mailbox = mailboxWith([], { settings: { ...defaultSettings, calendarManualHolidays: list } }) as Mailbox;
    const store = benchStore(mailbox, {
      setSettings: (patch) => store.setState({ mailbox: { ...store.getState().mailbox!, settings: { ...store.getState().mailbox!.settings, ...patch } } }),
    });
    return store;
  }
  const names = (store: ReturnType<typeof storeWith>) => store.getState().mailbox!.settings.calendarManualHolidays.map((h) => h.id);

  it('removes the chosen one; undo puts it back once', () => {
    const store = storeWith(holidays);
    deleteHoliday(store, 'hol-b', t);
    expect(names(store)).toEqual(['hol-a']);
    const toast = toastLog.at(-1)!;
    expect(toast).toMatchObject({ title: 'Feriado eliminado', description: 'Cumple', action: { label: 'Deshacer' } });
    toast.action!.run();
    toast.action!.run();
    expect(names(store)).toEqual(['hol-a', 'hol-b']);
  });

  it('does nothing for a holiday that is gone', () => {
    const store = storeWith(holidays);
    const before = toastLog.length;
    deleteHoliday(store, 'hol-x', t);
    expect(names(store)).toEqual(['hol-a', 'hol-b']);
    expect(toastLog.length).toBe(before);
  });
});

type Answers = Record<string, (args: Record<string, unknown>) => unknown>;
const answers = (a: Answers) => a;

describe('runAttachmentCommand', () => {
  const pdf = { id: 'a1', name: 'f.pdf', mime: 'application/pdf', size: 3, kind: 'pdf' as const, file: 'data:application/pdf;base64,QUJD' };
  const bare = { id: 'a2', name: 'g.bin', mime: 'application/octet-stream', size: 3, kind: 'other' as const };
  const mailbox = mailboxWith([message('m1', { attachments: [pdf, bare] })]) as Mailbox;

  /** Answers thrown by a script become refusals; unscripted commands are missing. */
  function shell(answers: Answers) {
    const calls = installScriptedShell((cmd, args) => {
      const answer = answers[cmd];
      if (!answer) return { ok: false, error: 'missing' };
      try {
        return { ok: true, value: answer(args) };
      } catch (error) {
        return { ok: false, error: String(error) };
      }
    });
    return { names: () => calls.map((c) => c.cmd) };
  }
  afterEach(removeScriptedShell);

  it.each([
    [
      'save as: written',
      'save-attachment-as',
      'a1',
      answers({ attachment_save_as: () => '/home/u/f.pdf' }),
      { tone: 'success', title: 'Adjunto guardado', description: 'Quedó en /home/u/f.pdf' },
    ],
    ['save as: no bytes anywhere', 'save-attachment-as', 'a2', answers({}), { tone: 'error', title: 'Sin copia en disco' }],
    [
      'reveal: written into the cache',
      'save-attachment',
      'a1',
      answers({ attachment_cache_write: () => '/c/a1-f.pdf', attachment_cache_dir: () => '/c' }),
      { tone: 'success', title: 'Adjunto en disco', description: '/c/a1-f.pdf' },
    ],
    [
      'open: opened by the system',
      'open-attachment',
      'a1',
      answers({ attachment_cache_write: () => '/c/a1-f.pdf', attachment_open: () => null }),
      { tone: 'success', title: 'Adjunto abierto' },
    ],
    [
      'open: written but nothing opens it',
      'open-attachment',
      'a1',
      answers({ attachment_cache_write: () => '/c/a1-f.pdf' }),
      { tone: 'info', title: 'Adjunto en disco', description: 'El archivo quedó en disco: se puede abrir desde la carpeta de adjuntos.' },
    ],
  ] as const)('%s', async (_n, kind, attachmentId, scripted, toast) => {
    shell(scripted);
    await runAttachmentCommand(benchStore(mailbox), { kind, messageId: 'm1', attachmentId }, t);
    expect(toastLog.at(-1)).toMatchObject(toast);
  });

  it('a cancelled save dialog says nothing, and gone attachments do nothing', async () => {
    const calls = shell({ attachment_save_as: () => null });
    const before = toastLog.length;
    await runAttachmentCommand(benchStore(mailbox), { kind: 'save-attachment-as', messageId: 'm1', attachmentId: 'a1' }, t);
    await runAttachmentCommand(benchStore(mailbox), { kind: 'save-attachment-as', messageId: 'm1', attachmentId: 'gone' }, t);
    expect(toastLog.length).toBe(before);
    expect(calls.names()).toEqual(['attachment_save_as']);
  });

  it('a scan stores its verdict and names a threat', async () => {
    shell({ scan_attachment: (a) => ({ level: 'threat', engine: 'clamav', threat: `Eicar-${a.name}` }) });
    const recordScan = vi.fn();
    await runAttachmentCommand(benchStore(mailbox, { recordScan }), { kind: 'scan-attachment', messageId: 'm1', attachmentId: 'a1' }, t);
    expect(recordScan).toHaveBeenCalledWith('m1', 'a1', expect.objectContaining({ level: 'threat', engine: 'clamav', threat: 'Eicar-f.pdf' }));
    expect(toastLog.at(-1)).toMatchObject({ tone: 'error', title: 'Un motor lo marcó: Eicar-f.pdf.' });
  });
});

describe('runMailCommand mute entries', () => {
  const threadMail = message('m1', { threadId: 'TH-Plan', subject: 'Plan', from: person('a-b@x.com', 'Ab') });
  const earlier = quickRule({ kind: 'sender', email: 'a.b@x.com' }, 'mute', 'earlier');

  function saved(command: MenuCommand, rules: Rule[]) {
    const rulesSaved: Rule[] = [];
    const store = benchStore(mailboxWith([threadMail], { rules }) as Mailbox, {
      saveRule: (rule) => void rulesSaved.push(rule as Rule),
    });
    runMailCommand(store, command, t);
    return rulesSaved;
  }

  it.each([
    ['a thread', { kind: 'mute-thread', id: 'm1' }, [], 'rule-mute-thread-th-plan', { field: 'thread', op: 'is', value: 'TH-Plan' }],
    ['a sender', { kind: 'mute-sender', id: 'm1' }, [], 'rule-mute-sender-a-b-x-com', { field: 'from', op: 'contains', value: 'a-b@x.com' }],
    [
      'a sender slugged like another muted one',
      { kind: 'mute-sender', id: 'm1' },
      [earlier],
      'rule-mute-sender-a-b-x-com-2',
      { field: 'from', op: 'contains', value: 'a-b@x.com' },
    ],
  ] as const)('mutes %s with the quick rule id', (_, command, rules, id, condition) => {
    const [rule, ...more] = saved(command, [...rules]);
    expect(more).toEqual([]);
    expect(rule).toMatchObject({ id, enabled: true, conditions: [condition], actions: [{ kind: 'mute' }] });
  });

  it('mutes the same sender again under the id it already holds', () => {
    const first = saved({ kind: 'mute-sender', id: 'm1' }, [])[0];
    expect(saved({ kind: 'mute-sender', id: 'm1' }, [first])[0].id).toBe(first.id);
  });
});
