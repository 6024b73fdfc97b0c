import { alertLine, badgeText, pageTitleKey, syncText, trayTexts } from './texts';

const es: Record<string, string> = {
  'app.name': 'Pelmora',
  'common.unread': 'sin leer',
  'window.trayAllRead': 'Todo leído',
  'alert.title': 'El buzón «{account}» dejó de entrar',
  'alert.more': 'y {count} buzón más',
  'alert.unknownAccount': 'Una cuenta',
  'sync.title': 'Descargando correo de {account}',
  'alert.outageTitle': 'No se puede llegar al buzón «{account}»',
  'sync.progress': '{done} de {total} carpetas',
  'sync.messages': '{count} mensajes',
  'sync.messagesOf': '{done} de {total} mensajes',
};
const t = (key: string, vars?: Record<string, string | number>) => {
  let s = es[key] ?? key;
  for (const [k, v] of Object.entries(vars ?? {})) s = s.replace(`{${k}}`, String(v));
  return s;
};

describe('chrome texts', () => {
  it('writes tray texts for none and some unread', () => {
    expect(trayTexts(0, t)).toEqual({ tooltip: 'Pelmora', status: 'Todo leído' });
    expect(trayTexts(3, t)).toEqual({ tooltip: 'Pelmora · 3 sin leer', status: '3 sin leer' });
    expect(trayTexts(-2, t).status).toBe('Todo leído');
  });

  it('caps badges and picks page titles', () => {
    expect(badgeText(150)).toBe('99');
    expect(badgeText(7)).toBe('7');
    expect(pageTitleKey('mail', 'desk', 'trash')).toBe('folders.trash');
    expect(pageTitleKey('mail', 'board', 'inbox')).toBe('nav.board');
    expect(pageTitleKey('rules', 'desk', 'inbox')).toBe('nav.rules');
  });

  it('shows the first alert and counts the others', () => {
    const out = alertLine(
      [
        { accountId: 'a', code: 'oauth', when: 'fetch' },
        { accountId: 'b', code: 'auth' },
      ],
      [{ id: 'a', name: '', email: 'ana@x.test' }],
      t,
    );
    expect(out).toEqual({ line: 'El buzón «ana@x.test» dejó de entrar · alert.oauth · alert.seenFetch · y 1 buzón más', actionKey: 'account.oauth.reconnect' });
    expect(alertLine([{ accountId: 'zz', code: 'auth' }], [], t)).toEqual({
      line: 'El buzón «Una cuenta» dejó de entrar · alert.credentials · alert.seenSend',
      actionKey: 'alert.fix',
    });
    expect(alertLine([], [], t)).toBeNull();
  });

  it.each([
    ['unreachable', 'alert.unreachable', 'alert.retry'],
    ['timeout', 'alert.timeout', 'alert.retry'],
    ['tls', 'alert.tls', 'alert.fix'],
  ])('says which account cannot be reached and why (%s)', (code, why, actionKey) => {
    expect(alertLine([{ accountId: 'a', code, when: 'fetch' }], [{ id: 'a', name: 'Personal', email: 'ana@x.test' }], t)).toEqual({
      line: `No se puede llegar al buzón «Personal» · ${why}`,
      actionKey,
    });
  });

  it('pulses at 0.3 with one folder and counts folders otherwise', () => {
    expect(syncText({ account: 'Ana', folderId: 'inbox', done: 0, total: 1, messages: 0 }, t)).toEqual({
      line: 'Descargando correo de Ana',
      share: 0.3,
      pulsing: true,
    });
    const many = syncText({ account: 'Ana', folderId: 'box', done: 3, total: 4, messages: 12 }, t);
    expect(many).toEqual({ line: 'Descargando correo de Ana · nav.boxes · 3 de 4 carpetas · 12 mensajes', share: 0.75, pulsing: false });
    const sent = syncText({ account: 'Ana', folderId: 'sent', done: 2, total: 4, messages: 0 }, t);
    expect(sent.line).toBe('Descargando correo de Ana · folders.sent · 2 de 4 carpetas');
  });

  it('counts the messages of a POP3 mailbox filling batch by batch', () => {
    const cases = [
      { done: 0, total: 0, line: 'Descargando correo de Ana', share: 0.3, pulsing: true },
      { done: 60, total: 150, line: 'Descargando correo de Ana · folders.inbox · 60 de 150 mensajes', share: 0.4, pulsing: false },
      { done: 150, total: 150, line: 'Descargando correo de Ana · folders.inbox · 150 de 150 mensajes', share: 1, pulsing: false },
    ];
    for (const { done, total, ...shown } of cases) {
      expect(syncText({ account: 'Ana', folderId: 'inbox', done, total, messages: done, counts: 'messages' }, t)).toEqual(shown);
    }
  });
});
