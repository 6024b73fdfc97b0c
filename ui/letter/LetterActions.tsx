// The row of actions under a letter: answer, file, snooze, read state, star, notices,
// unsubscribe, stamps, pop out and delete.
import { useState, type ReactNode } from 'react';
import { PopoverContent, PopoverRoot, PopoverTrigger } from '../components/controls';
import { isOwnLetter } from '../model/ownLetters';
import { stampDisplayName } from '../model/stampText';
import type { Message, Motif, ReplyKind, Rule, RuleActionKind, Stamp } from '../model/types';
import { Modal } from '../organise/Modal';
import { StampEditor } from '../organise/stamps/StampEditor';
import { findQuickRule, quickRule, type QuickTarget } from '../rules/quick';
import { replyDraft } from '../model/replyDraft';
import { StampMark } from '../views/envelope/StampMark';
import { showToast, useMail, useTexts } from '../views/port';
import type { LetterVariant } from './LetterHeader';
import { useLetterApi } from './port';
import { letterSnoozeTimes, type SnoozeTime } from './snoozeTimes';

const NO_STAMPS: Stamp[] = [];
const NO_MOTIFS: Motif[] = [];

export interface ActionProps {
  message: Message;
  variant: LetterVariant;
  onClose(): void;
  /** In a letter window of its own, answers open a compose window; false when it could not. */
  replyInWindow?: (kind: ReplyKind) => Promise<boolean>;
  onReplyWindowFailed?: () => void;
}

/** A button of the row that opens a small menu under it. */
function LetterMenu(props: { action: string; label: string; state?: string; open?: boolean; onOpenChange?(open: boolean): void; children: ReactNode }) {
  return (
    <PopoverRoot open={props.open} onOpenChange={props.onOpenChange}>
      <PopoverTrigger asChild>
        <button type="button" data-action={props.action} data-state={props.state}>
          {props.label}
        </button>
      </PopoverTrigger>
      <PopoverContent className="letter__menu">{props.children}</PopoverContent>
    </PopoverRoot>
  );
}

function SnoozeMenu({ onPick }: { onPick(time: SnoozeTime): void }) {
  const { t } = useTexts();
  const [times, setTimes] = useState<SnoozeTime[]>([]);
  return (
    <LetterMenu action="snooze" label={t('mail.snooze')} onOpenChange={(open) => open && setTimes(letterSnoozeTimes(new Date()))}>
      {times.map((time) => (
        <button key={time.id} type="button" data-snooze={time.id} onClick={() => onPick(time)}>
          {t(time.labelKey)}
        </button>
      ))}
    </LetterMenu>
  );
}

interface QuickToggle {
  key: string;
  on: boolean;
  label: string;
  toggle(): void;
}

function useAlertToggles(message: Message): { toggles: QuickToggle[]; hint: string } {
  const { t } = useTexts();
  const api = useLetterApi();
  const rules = useMail((s) => s.mailbox?.rules ?? []) as Rule[];
  const senderName = message.from.name.trim() || message.from.email;
  const threadName = message.subject.trim() || senderName;
  const make = (key: string, target: QuickTarget, kind: RuleActionKind, name: string, onLabel: string, offLabel: string): QuickToggle => {
    const found = findQuickRule({ rules }, target, kind);
    return {
      key,
      on: !!found,
      label: t(found ? onLabel : offLabel),
      toggle: () => {
        const s = api.getState();
        if (found) s.deleteRule?.(found.id);
        else s.saveRule(quickRule(target, kind, name, rules));
      },
    };
  };
  const thread: QuickTarget = { kind: 'thread', threadId: message.threadId };
  const sender: QuickTarget = { kind: 'sender', email: message.from.email };
  const toggles = [
    make('mute-thread', thread, 'mute', `${t('mail.ruleMuted')} · ${threadName}`, 'mail.unmuteThread', 'mail.muteThread'),
    make('mute-sender', sender, 'mute', `${t('mail.ruleMuted')} · ${senderName}`, 'mail.unmuteSender', 'mail.muteSender'),
    make('vip-sender', sender, 'notify', `${t('mail.ruleVip')} · ${senderName}`, 'mail.dropVip', 'mail.makeVip'),
  ];
  const muted = toggles[0].on || toggles[1].on;
  const hint = t(muted ? 'mail.muted' : toggles[2].on ? 'mail.vipOn' : 'mail.notifyHint');
  return { toggles, hint };
}

function AlertsMenu({ message }: { message: Message }) {
  const { t } = useTexts();
  const { toggles, hint } = useAlertToggles(message);
  const state = toggles[0].on || toggles[1].on ? 'muted' : toggles[2].on ? 'vip' : 'plain';
  return (
    <LetterMenu action="alerts" label={t('mail.alerts')} state={state}>
      <p className="letter__menu-hint">{hint}</p>
      {toggles.map((toggle) => (
        <button key={toggle.key} type="button" role="menuitemcheckbox" aria-checked={toggle.on} data-alert={toggle.key} onClick={toggle.toggle}>
          {toggle.label}
        </button>
      ))}
    </LetterMenu>
  );
}

function StampsMenu({ message }: { message: Message }) {
  const { t } = useTexts();
  const api = useLetterApi();
  const stamps = useMail((s) => s.mailbox?.stamps ?? NO_STAMPS);
  const motifs = useMail((s) => s.mailbox?.motifs ?? NO_MOTIFS);
  const [open, setOpen] = useState(false);
  const [making, setMaking] = useState(false);
  const carried = message.stamps ?? [];
  const saveRule = (stamp: Stamp) => {
    const s = api.getState();
    s.saveStamp(stamp);
    if (!carried.includes(stamp.id)) s.toggleMessageStamp(message.id, stamp.id);
    setMaking(false);
    showToast({ tone: 'success', title: t('mail.stampSaved'), description: stampDisplayName(stamp, t, motifs) });
  };
  return (
    <>
      <LetterMenu action="stamps" label={t('mail.stamps')} open={open} onOpenChange={setOpen}>
        {stamps.map((stamp) => (
          <button
            key={stamp.id}
            type="button"
            role="menuitemcheckbox"
            className="letter__stamp-choice"
            data-stamp-choice={stamp.id}
            aria-checked={carried.includes(stamp.id)}
            onClick={() => api.getState().toggleMessageStamp(message.id, stamp.id)}
          >
            <StampMark stamp={stamp} motifs={motifs} size="sm" showName={false} />
            <span>{stampDisplayName(stamp, t, motifs)}</span>
          </button>
        ))}
        <button
          type="button"
          data-action="stamp-rule"
          className={stamps.length > 0 ? 'letter__menu-sep' : undefined}
          onClick={() => {
            setOpen(false);
            setMaking(true);
          }}
        >
          {t('mail.stampRule')}
        </button>
      </LetterMenu>
      {making && (
        <Modal open title={t('mail.stampRule')} description={t('mail.stampRuleHint')} onClose={() => setMaking(false)}>
          <StampEditor prefill={message} onSave={saveRule} onCancel={() => setMaking(false)} />
        </Modal>
      )}
    </>
  );
}

export function LetterActions({ message, variant, onClose, replyInWindow, onReplyWindowFailed }: ActionProps) {
  const { t, language } = useTexts();
  const api = useLetterApi();
  const id = message.id;
  // Nobody unsubscribes from what they wrote themselves.
  const fromMe = useMail((st) => (st.mailbox?.accounts ?? []).some((a) => a.email.trim().toLowerCase() === message.from.email.trim().toLowerCase()));
  const ownLetter = fromMe || isOwnLetter(message);

  const reply = async (kind: ReplyKind) => {
    if (replyInWindow) {
      if (!(await replyInWindow(kind))) onReplyWindowFailed?.();
      return;
    }
    const s = api.getState();
    const own = (s.mailbox?.accounts ?? []).map((a) => a.email);
    s.openCompose(replyDraft({ message, kind, own, language }));
  };
  const thenClose = (run: () => void) => () => {
    run();
    onClose();
  };
  const s = () => api.getState();

  return (
    <div className="letter__actions" data-testid="letter-actions">
      <button type="button" data-action="reply" onClick={() => void reply('reply')}>
        {t('mail.reply')}
      </button>
      <button type="button" data-action="reply-all" onClick={() => void reply('reply-all')}>
        {t('mail.replyAll')}
      </button>
      <button type="button" data-action="forward" onClick={() => void reply('forward')}>
        {t('mail.forward')}
      </button>
      <button type="button" data-action="archive" onClick={thenClose(() => s().archive([id]))}>
        {t('mail.archive')}
      </button>
      <SnoozeMenu
        onPick={(time) => {
          s().snooze([id], time.until);
          onClose();
        }}
      />
      <button type="button" data-action="read" onClick={() => s().markRead([id], message.unread)}>
        {t(message.unread ? 'mail.markRead' : 'mail.markUnread')}
      </button>
      <button type="button" data-action="star" aria-pressed={message.starred} onClick={() => s().toggleStar(id)}>
        {t(message.starred ? 'mail.unstar' : 'mail.star')}
      </button>
      <AlertsMenu message={message} />
      {!ownLetter && (
        <button type="button" data-action="unsubscribe" onClick={thenClose(() => s().unsubscribe?.(id))}>
          {t('mail.unsubscribe')}
        </button>
      )}
      <StampsMenu message={message} />
      {variant === 'sheet' && (
        <button type="button" data-action="pop-out" onClick={() => s().popOut?.(id)}>
          {t('mail.popOut')}
        </button>
      )}
      <button
        type="button"
        data-action="delete"
        onClick={() => {
          s().askDelete([id]);
          if (message.folder !== 'trash') onClose();
        }}
      >
        {t('mail.delete')}
      </button>
    </div>
  );
}
