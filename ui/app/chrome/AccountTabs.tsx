import { useMemo, useRef, useSyncExternalStore, type KeyboardEvent } from 'react';
import { PopoverContent, PopoverRoot, PopoverTrigger } from '../../components/controls';
import { inboxUnreadByAccount } from '../../model/operations';
import { accountColorNameKeys, cx, resolvePalette, type PaletteOverrides } from '../../theme/colors';
import { useMail, useMailApi, useTexts } from '../../views/port';
import { failedChecks, testResultKey } from './accountHealth';
import { badgeText } from './texts';
import { accountChoices } from '../../theme/palette';

// One colour popover open at a time in a window.
let openPopover: string | null = null;
const listeners = new Set<() => void>();
function setOpenPopover(id: string | null) {
  openPopover = id;
  listeners.forEach((l) => l());
}
function subscribePopover(listener: () => void) {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
const currentPopover = () => openPopover;

function AccountColorButton({ account }: { account: { id: string; name: string; color: string } }) {
  const { t } = useTexts();
  const api = useMailApi();
  const palette = useMail((s) => s.mailbox?.settings.palette) as PaletteOverrides | undefined;
  const colors = useMemo(() => accountChoices(resolvePalette(palette)), [palette]);
  const open = useSyncExternalStore(subscribePopover, currentPopover) === account.id;
  return (
    <PopoverRoot open={open} onOpenChange={(o) => setOpenPopover(o ? account.id : null)}>
      <PopoverTrigger asChild>
        <button
          type="button"
          className="tabs__color"
          style={{ background: account.color }}
          title={`${t('accounts.color')}: ${account.name}`}
          aria-label={`${t('accounts.color')}: ${account.name}`}
          onClick={(e) => e.stopPropagation()}
        />
      </PopoverTrigger>
      <PopoverContent onClick={(e) => e.stopPropagation()}>
        <div className="swatches">
          {colors.map((c, i) => (
            <button
              key={i}
              type="button"
              className="swatch"
              style={{ background: c }}
              aria-label={t(accountColorNameKeys[i])}
              aria-pressed={c === account.color}
              onClick={() => {
                api.getState().setAccountColor?.(account.id, c);
                setOpenPopover(null);
              }}
            />
          ))}
          <label className="swatch swatch--custom" aria-label={t('accounts.colorCustom')}>
            <input type="color" value={account.color} onChange={(e) => api.getState().setAccountColor?.(account.id, e.target.value)} />
          </label>
        </div>
      </PopoverContent>
    </PopoverRoot>
  );
}

function HealthBadge({ account }: { account: Parameters<typeof failedChecks>[0] }) {
  const { t } = useTexts();
  const first = failedChecks(account)[0];
  if (!first) return null;
  const text = `${t('account.check')}: ${t(testResultKey(first.outcome.code, false))}`;
  return (
    <span className="tabs__health" title={text} aria-label={text} role="img">
      !
    </span>
  );
}

export function AccountTabs() {
  const api = useMailApi();
  const { t } = useTexts();
  const mailbox = useMail((s) => s.mailbox);
  const accountId = useMail((s) => s.accountId);
  const row = useRef<HTMLDivElement>(null);
  const unread = useMemo(() => (mailbox ? inboxUnreadByAccount(mailbox.accounts, mailbox.messages) : {}), [mailbox]);
  if (!mailbox || mailbox.accounts.length < 2) return null;
  const tabs = [
    {
      id: '',
      name: t('accounts.all'),
      color: 'var(--wax)',
      title: t('accounts.allHint'),
      unread: Object.values(unread).reduce((a, b) => a + b, 0),
      account: null,
    },
    ...mailbox.accounts.map((a) => ({ id: a.id, name: a.name, color: a.color, title: `${a.name} · ${a.email}`, unread: unread[a.id] ?? 0, account: a })),
  ];
  const select = (i: number) => {
    const tab = tabs[(i + tabs.length) % tabs.length];
    api.getState().setAccount(tab.id);
    row.current?.querySelectorAll<HTMLElement>('[role="tab"]')[(i + tabs.length) % tabs.length]?.focus();
  };
  return (
    <div className="tabs" role="tablist" data-account-tabs ref={row}>
      {tabs.map((tab, i) => {
        const on = tab.id === accountId;
        const onKey = (e: KeyboardEvent) => {
          const moves: Record<string, number> = { ArrowLeft: i - 1, ArrowRight: i + 1, Home: 0, End: tabs.length - 1 };
          if (e.key === 'Enter' || e.key === ' ') {
            e.preventDefault();
            api.getState().setAccount(tab.id);
          } else if (e.key in moves) {
            e.preventDefault();
            select(moves[e.key]);
          }
        };
        return (
          <div
            key={tab.id || 'all'}
            role="tab"
            data-testid={tab.account ? 'account-tab' : 'account-tab-all'}
            tabIndex={on ? 0 : -1}
            aria-selected={on}
            title={tab.title}
            className={cx('tabs__tab', on && 'tabs__tab--on')}
            style={{ '--tab': tab.color } as React.CSSProperties}
            onClick={() => api.getState().setAccount(tab.id)}
            onKeyDown={onKey}
          >
            {tab.account ? <AccountColorButton account={tab.account} /> : <span className="tabs__dot" />}
            <span className="tabs__name">{tab.name}</span>
            {tab.account && <HealthBadge account={tab.account} />}
            {tab.unread > 0 ? <span className="tabs__unread">{badgeText(tab.unread)}</span> : on && <span className="tabs__zero">0</span>}
          </div>
        );
      })}
    </div>
  );
}
