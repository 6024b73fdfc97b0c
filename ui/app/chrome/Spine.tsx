import {
  Archive,
  Calendar,
  Clock,
  Columns3,
  FileEdit,
  Inbox,
  LayoutGrid,
  ListTree,
  Package,
  Paperclip,
  Send,
  Settings,
  ShieldAlert,
  ShieldX,
  Star,
  Trash2,
  Users,
  Wand2,
  type LucideIcon,
} from 'lucide-react';
import { useCallback, useMemo } from 'react';
import { Tooltip } from '../../components/controls';
import { MailGlyph } from '../../components/brand';
import { folderCounts, folderTally, type FolderView } from '../../model/operations';
import { chromeColorFor, chromeVars, cx } from '../../theme/colors';
import { FolderMenu } from '../../views/menus/FolderMenu';
import { useMail, useMailApi, useTexts, type Page } from '../../views/port';
import { wantCalendar } from '../calendarIntent';
import { badgeText } from './texts';

function SpineButton(props: {
  icon: LucideIcon;
  label: string;
  active: boolean;
  badge?: number;
  onClick(): void;
  /** The pointer or the focus on the button: the user leans towards what it opens. */
  onLean?(): void;
  testId?: string;
}) {
  const Icon = props.icon;
  return (
    <Tooltip label={props.label} side="right" delay={350}>
      <button
        type="button"
        className={cx('spine__btn', props.active && 'spine__btn--on')}
        aria-label={props.label}
        aria-current={props.active ? 'page' : undefined}
        data-spine={props.testId}
        onClick={props.onClick}
        onPointerEnter={props.onLean}
        onFocus={props.onLean}
      >
        <Icon size={18} />
        {props.badge != null && props.badge > 0 && <span className="spine__badge">{badgeText(props.badge)}</span>}
      </button>
    </Tooltip>
  );
}

const FOLDERS: { id: FolderView; icon: LucideIcon }[] = [
  { id: 'inbox', icon: Inbox },
  { id: 'starred', icon: Star },
  { id: 'snoozed', icon: Clock },
  { id: 'outbox', icon: Send },
  { id: 'sent', icon: Send },
  { id: 'drafts', icon: FileEdit },
  { id: 'archive', icon: Archive },
  { id: 'spam', icon: ShieldX },
  { id: 'trash', icon: Trash2 },
];
const PAGES: { id: Page; icon: LucideIcon }[] = [
  { id: 'calendar', icon: Calendar },
  { id: 'attachments', icon: Paperclip },
  { id: 'contacts', icon: Users },
  { id: 'boxes', icon: Package },
  { id: 'rules', icon: Wand2 },
  { id: 'threats', icon: ShieldAlert },
];

export function useChromeStyle(): React.CSSProperties {
  const follows = useMail((s) => s.mailbox?.settings.chromeFollowsAccount ?? false);
  const chosen = useMail((s) => s.mailbox?.settings.chromeColor ?? '');
  const accountColor = useMail((s) => (s.accountId ? s.mailbox?.accounts.find((a) => a.id === s.accountId)?.color : undefined));
  return chromeVars(chromeColorFor(follows, accountColor, chosen)) as React.CSSProperties;
}

export function AppSpine() {
  const api = useMailApi();
  const { t } = useTexts();
  const page = useMail((s) => s.page);
  const view = useMail((s) => s.view);
  const folder = useMail((s) => s.folder);
  const mailbox = useMail((s) => s.mailbox);
  const accountId = useMail((s) => s.accountId);
  const counts = useMemo(() => folderCounts(mailbox, accountId), [mailbox, accountId]);
  const threats = useMemo(
    () => new Set((mailbox?.messages ?? []).filter((m) => m.attachments.some((a) => a.scan?.level === 'threat')).map((m) => m.id)).size,
    [mailbox],
  );
  // Asked for by a folder's menu once it opens: a walk over every message per folder is not
  // work for the first frame, nor for each change of the mailbox while no menu is open.
  const tallyOf = useCallback(
    (folder: FolderView) => {
      // Filtered, not sorted: the desk sorts the folder it draws, and marking read needs no order.
      const tally = mailbox ? folderTally(mailbox, folder, '', accountId) : null;
      return { ids: tally ? tally.records.map((m) => m.id) : [], unread: tally?.unread ?? 0 };
    },
    [mailbox, accountId],
  );
  const style = useChromeStyle();
  const badge: Partial<Record<string, number>> = { inbox: counts.unread, starred: counts.starred, snoozed: counts.snoozed, outbox: counts.outbox };
  const s = () => api.getState();
  return (
    <nav className="spine" data-app-spine style={style}>
      <div className="spine__glyph">
        <MailGlyph size={26} />
      </div>
      {(['desk', 'timeline', 'board'] as const).map((v) => (
        <SpineButton
          key={v}
          icon={v === 'desk' ? LayoutGrid : v === 'timeline' ? ListTree : Columns3}
          label={t(`nav.${v}`)}
          active={page === 'mail' && view === v}
          testId={`view-${v}`}
          onClick={() => {
            s().setPage('mail');
            s().setView(v);
          }}
        />
      ))}
      <div className="spine__sep" />
      <div className="spine__folders">
        {FOLDERS.map((f) => {
          return (
            <FolderMenu key={f.id} folder={f.id} tally={() => tallyOf(f.id)}>
              <span className="spine__slot">
                <SpineButton
                  icon={f.icon}
                  label={t(`folders.${f.id}`)}
                  active={page === 'mail' && folder === f.id}
                  badge={badge[f.id]}
                  testId={`folder-${f.id}`}
                  onClick={() => s().setFolder(f.id)}
                />
              </span>
            </FolderMenu>
          );
        })}
      </div>
      <div className="spine__sep" />
      {PAGES.map((p) => (
        <SpineButton
          key={p.id}
          icon={p.icon}
          label={t(`nav.${p.id}`)}
          active={page === p.id}
          badge={p.id === 'threats' ? threats : undefined}
          testId={`page-${p.id}`}
          onClick={() => s().setPage(p.id)}
          onLean={p.id === 'calendar' ? wantCalendar : undefined}
        />
      ))}
      <div className="spine__accounts">
        {(mailbox?.accounts ?? []).map((a) => (
          <button
            key={a.id}
            type="button"
            className={cx('spine__account', accountId === a.id && 'spine__account--on')}
            style={{ background: a.color }}
            aria-label={`${a.name} · ${a.email}`}
            title={`${a.name} · ${a.email}`}
            aria-pressed={accountId === a.id}
            onClick={() => s().setAccount(accountId === a.id ? '' : a.id)}
          />
        ))}
      </div>
      <div className="spine__sep" />
      <SpineButton icon={Settings} label={t('nav.settings')} active={page === 'settings'} onClick={() => s().openSettings()} />
    </nav>
  );
}
