import { translatorFor } from '../../i18n';
import { whomText } from './print';
import { correspondent, readsUnread } from '../../model/ownLetters';
import { folderTally, keptFolderView } from '../../model/operations';
import { mailboxWith, message, person } from '../../model/testkit';
import type { Folder } from '../../model/types';

const ana = person('ana@x.test', 'Ana Pérez');
const bea = person('bea@x.test', 'Bea');
const me = person('yo@mio.test', 'Yo');

describe("the user's own letters", () => {
  it.each<[Folder, boolean]>([
    ['inbox', true],
    ['archive', true],
    ['spam', true],
    ['box', true],
    ['sent', false],
    ['outbox', false],
    ['drafts', false],
  ])('an unread letter in %s reads unread: %s', (folder, shown) => {
    expect(readsUnread(message('m', { folder, unread: true }))).toBe(shown);
    expect(readsUnread(message('m', { folder, unread: false }))).toBe(false);
  });

  const t = translatorFor('es');
  const en = translatorFor('en');
  const first = (name: string) => name.split(' ')[0];
  it.each([
    ['a received letter names its sender', message('m', { from: ana, to: [me] }), 'Ana Pérez', 'Ana', 'Ana'],
    ['a sent letter names its recipient', message('m', { folder: 'sent', from: me, to: [ana] }), 'Ana Pérez', 'Para Ana', 'To Ana'],
    [
      'and how many more went with it',
      message('m', { folder: 'sent', from: me, to: [ana], cc: [bea], bcc: [person('c@x.test')] }),
      'Ana Pérez',
      'Para Ana y 2 más',
      'To Ana and 2 more',
    ],
    ['an outbox letter with only a Cc', message('m', { folder: 'outbox', from: me, to: [], cc: [bea] }), 'Bea', 'Para Bea', 'To Bea'],
    [
      'a recipient without a name goes by address',
      message('m', { folder: 'sent', from: me, to: [person('zoe@x.test')] }),
      '',
      'Para zoe@x.test',
      'To zoe@x.test',
    ],
    ['a draft without recipients names the user', message('m', { folder: 'drafts', from: me, to: [] }), 'Yo', 'Yo', 'Yo'],
  ])('%s', (_case, m, name, es, english) => {
    expect(correspondent(m).person.name).toBe(name);
    expect(whomText(m, t, first)).toBe(es);
    expect(whomText(m, en, first)).toBe(english);
  });

  it('folder views count none of them unread', () => {
    const mailbox = mailboxWith([
      message('o1', { folder: 'outbox', unread: true }),
      message('s1', { folder: 'sent', unread: true }),
      message('i1', { folder: 'inbox', unread: true }),
    ]);
    expect((['outbox', 'sent', 'inbox'] as const).map((f) => keptFolderView(mailbox, f, '', '').unread)).toEqual([0, 0, 1]);
    expect((['outbox', 'sent', 'inbox'] as const).map((f) => folderTally(mailbox, f, '', '').unread)).toEqual([0, 0, 1]);
  });
});
