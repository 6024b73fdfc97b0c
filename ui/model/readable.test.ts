import { describe, expect, it } from 'vitest';
import { readableMailbox, unreadableCount } from './readable';
import { account, mailboxWith, message } from './testkit';
import type { Mailbox } from './types';

const good = () => mailboxWith([message('ok-1'), message('ok-2')], { accounts: [account('acc-1')] });
/** The mailbox with one more record of `list`, changed by `bad`. */
const withBad = (list: keyof Mailbox, bad: Record<string, unknown>) => {
  const mailbox = good() as unknown as Record<string, unknown[]>;
  const sample: Record<string, unknown> =
    list === 'messages'
      ? { ...message('bad') }
      : list === 'accounts'
        ? { ...account('acc-bad') }
        : list === 'events'
          ? { id: 'e', title: 'x', start: '2026-01-01T10:00:00Z', end: '2026-01-01T11:00:00Z', allDay: false, attendees: [], status: 'accepted' }
          : list === 'rules'
            ? { id: 'r', name: 'r', enabled: true, conditions: [], actions: [] }
            : list === 'labels'
              ? { id: 'l', name: 'l', color: '#fff' }
              : { id: 'c', name: 'c', email: 'c@x.test' };
  return { ...mailbox, [list]: [...(mailbox[list] ?? []), { ...sample, ...bad }] } as unknown as Mailbox;
};

describe('records the page can read', () => {
  it('answers the same mailbox when every record is readable', () => {
    const mailbox = good();
    expect(readableMailbox(mailbox)).toEqual({ mailbox, skipped: {} });
    expect(readableMailbox(mailbox).mailbox).toBe(mailbox);
  });

  it.each([
    ['messages', { subject: {} }],
    ['messages', { from: 'nobody' }],
    ['messages', { to: 'x' }],
    ['messages', { labels: 'y' }],
    ['messages', { date: 12 }],
    ['messages', { body: 'one paragraph' }],
    ['messages', { attachments: [{ id: 1, name: 'a', mime: 'x' }] }],
    ['messages', { from: { name: 'A', email: null } }],
    ['messages', { cc: [null] }],
    ['messages', { unread: 'yes' }],
    ['messages', { id: undefined }],
    ['accounts', { email: 5 }],
    ['accounts', { provider: null }],
    ['events', { title: {} }],
    ['events', { attendees: 'all' }],
    ['events', { allDay: 'no' }],
    ['contacts', { email: ['a@x.test'] }],
    ['labels', { name: 3 }],
    ['rules', { conditions: 'x' }],
  ] as const)('leaves out one of %s with %o and counts it', (list, bad) => {
    const { mailbox, skipped } = readableMailbox(withBad(list, bad));
    expect(skipped).toEqual({ [list]: 1 });
    expect(unreadableCount(skipped)).toBe(1);
    expect(mailbox[list]).toEqual(good()[list]);
  });

  it.each([
    ['messages', 'x', { messages: 1 }],
    ['accounts', null, {}],
    ['events', { a: 1 }, { events: 1 }],
    ['boxes', 'y', { boxes: 1 }],
  ] as const)('reads a list of %s that is %o as empty', (list, value, skipped) => {
    const read = readableMailbox({ ...good(), [list]: value } as unknown as Mailbox);
    expect(read.mailbox[list]).toEqual([]);
    expect(read.skipped).toEqual(skipped);
  });

  it('leaves the lists a mailbox may lack absent, and a settings value that is no object empty', () => {
    const { signatures: _s, boxes: _b, ...rest } = good();
    const read = readableMailbox({ ...rest, settings: 'dark' } as unknown as Mailbox);
    expect('signatures' in read.mailbox).toBe(false);
    expect(read.mailbox.settings).toEqual({});
    expect(read.skipped).toEqual({});
  });
});
