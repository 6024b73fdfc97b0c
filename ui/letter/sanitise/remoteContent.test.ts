import { describe, expect, it } from 'vitest';
import { message as testMessage } from '../../model/testkit';
import type { Message, Rule } from '../../model/types';
import { allowRemoteFor, allowRule, blockRule, domainTarget, remoteBanner, senderTarget, unblockRule } from './remoteContent';

const message = (extra: Partial<Message> = {}) =>
  testMessage('m1', {
    html: '<img src="https://t/x">',
    trackingBlocked: 2,
    from: { id: 'p', name: 'Ana Paz', email: 'Ana@Shop.Example', hue: 0 },
    ...extra,
  });

describe('remote content', () => {
  const m = message();
  const blockDomain = blockRule(m, domainTarget('shop.example'), 'Bloqueado', []);
  const blockSender = blockRule(m, senderTarget(m), 'Bloqueado', []);
  const allowSender = allowRule(m, 'Permitido', []);

  it('names and shapes the quick rules', () => {
    expect(blockDomain).toEqual({
      id: 'rule-block-remote-domain-shop-example',
      name: 'Bloqueado · shop.example',
      enabled: true,
      conditions: [{ field: 'from', op: 'contains', value: '@shop.example' }],
      actions: [{ kind: 'block-remote' }],
    });
    expect(blockSender.name).toBe('Bloqueado · Ana Paz');
    expect(blockRule(message({ from: { id: 'p', name: ' ', email: 'x@y', hue: 0 } }), { kind: 'sender', email: 'x@y' }, 'B', []).name).toBe('B · x@y');
    expect(allowSender.actions).toEqual([{ kind: 'allow-remote' }]);
  });

  it.each<[string, Rule[], 'show' | 'hide' | null, boolean]>([
    ['blocked until the reader asks', [], null, false],
    ['shown when asked', [], 'show', true],
    ['a blocking rule wins over the reader', [blockDomain], 'show', false],
    ['an allowing rule shows at once', [allowSender], null, true],
    ['the reader can still hide an allowed sender', [allowSender], 'hide', false],
    ['blocking wins over allowing', [allowSender, blockSender], null, false],
    ['a disabled rule does nothing', [{ ...blockDomain, enabled: false }], 'show', true],
  ])('%s', (_, rules, choice, allowed) => {
    expect(allowRemoteFor(m, rules, choice)).toBe(allowed);
  });

  it.each<[string, Message, Rule[], 'show' | 'hide' | null, ReturnType<typeof remoteBanner>]>([
    ['blocked', m, [], null, { state: 'blocked', domain: 'shop.example', buttons: ['show', 'allow-sender', 'block-sender', 'block-domain'] }],
    ['allowed', m, [], 'show', { state: 'allowed', domain: 'shop.example', buttons: ['hide', 'allow-sender', 'block-sender', 'block-domain'] }],
    [
      'allowed by rule',
      m,
      [allowSender],
      null,
      { state: 'allowed', domain: 'shop.example', buttons: ['hide', 'unallow-sender', 'block-sender', 'block-domain'] },
    ],
    ['listed by domain, no show button', m, [blockDomain], 'show', { state: 'listed', domain: 'shop.example', buttons: ['unblock-domain'] }],
    ['listed by sender', m, [blockSender], null, { state: 'listed', domain: 'shop.example', buttons: ['unblock-sender'] }],
    ['no trackers, nothing shown: no banner', message({ trackingBlocked: 0 }), [], null, null],
    ['no HTML: no banner', message({ html: undefined }), [], 'show', null],
    [
      'a sender without a domain',
      message({ from: { id: 'p', name: '', email: 'local', hue: 0 } }),
      [],
      null,
      { state: 'blocked', domain: '', buttons: ['show', 'allow-sender', 'block-sender'] },
    ],
  ])('banner %s', (_, letter, rules, choice, banner) => {
    expect(remoteBanner(letter, rules, choice)).toEqual(banner);
  });

  it('finds the rule to delete on unblock, by id or by its condition', () => {
    const renamed = { ...blockDomain, id: 'my-rule', conditions: [{ field: 'from' as const, op: 'contains' as const, value: '@SHOP.example' }] };
    expect(unblockRule(domainTarget('shop.example'), [renamed])?.id).toBe('my-rule');
    expect(unblockRule(domainTarget('other.example'), [renamed])).toBeUndefined();
  });
});
