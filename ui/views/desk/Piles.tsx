import { readsUnread } from '../../model/ownLetters';
import { BellOff } from 'lucide-react';
import { memo, useCallback, useRef, useState } from 'react';
import { Tooltip } from '../../components/controls';
import type { Message } from '../../model/types';
import { cx } from '../../theme/colors';
import { prefersReducedMotion } from '../envelope/motion';
import { muteState } from '../menus/mute';
import { useMail, useTexts } from '../port';
import type { ThreadGroupShape } from './grouping';

const UNTIE_MS = 440;

export const ThreadPile = memo(function ThreadPile({
  thread,
  untying,
  onUntie,
}: {
  thread: ThreadGroupShape<Message>;
  untying: boolean;
  onUntie(key: string, delay: number): void;
}) {
  const { t } = useTexts();
  const rules = useMail((s) => s.mailbox?.rules);
  const all = [thread.latest, ...thread.previous];
  const unread = all.filter(readsUnread).length;
  const mute = muteState(thread.latest, rules ?? []);
  const muted = mute.mutedThread || mute.mutedSender;
  const label = `${all.length} ${t('mail.inThread')} · ${thread.latest.subject}${muted ? ` · ${t('mail.mutedShort')}` : ''}`;
  return (
    <Tooltip label={t('mail.groupedHint')}>
      <button
        type="button"
        data-pile="thread"
        className={cx('pile', untying && 'pile--untying')}
        aria-label={label}
        disabled={untying}
        onClick={() => onUntie(thread.key, prefersReducedMotion() ? 0 : UNTIE_MS)}
      >
        <span className="pile__sheet pile__sheet--back" />
        <span className="pile__sheet pile__sheet--mid" />
        <span className="pile__sheet pile__sheet--front">
          <span className="pile__stamp">{t('mail.grouped')}</span>
          <span className="pile__count">
            {all.length} {t('mail.inThread')}
            {muted && <BellOff size={11} />}
          </span>
          <span className="pile__who">{thread.latest.from.name || thread.latest.from.email}</span>
          <span className="pile__subject">{thread.latest.subject}</span>
          {unread > 0 && <span className="pile__unread">{unread}</span>}
        </span>
        <span className="pile__twine" />
      </button>
    </Tooltip>
  );
});

export const BundlePile = memo(function BundlePile({ bundleId, messages, onSpread }: { bundleId: string; messages: Message[]; onSpread(id: string): void }) {
  const { language } = useTexts();
  const unread = messages.filter(readsUnread).length;
  const who = messages[0]?.from.name || bundleId;
  return (
    <button type="button" data-pile="bundle" className="pile pile--bundle" onClick={() => onSpread(bundleId)}>
      <span className="pile__sheet pile__sheet--back" />
      <span className="pile__sheet pile__sheet--mid" />
      <span className="pile__sheet pile__sheet--front">
        <span className="pile__count">
          {messages.length} {language === 'es' ? 'correos' : 'messages'}
        </span>
        <span className="pile__who">{who}</span>
        {unread > 0 && <span className="pile__unread">{unread}</span>}
      </span>
    </button>
  );
});

/** Threads untied on this desk; `untie` keeps its identity so the piles stay memoised. */
export function useUntie() {
  const [untied, setUntied] = useState<ReadonlySet<string>>(new Set());
  const [untying, setUntying] = useState<ReadonlySet<string>>(new Set());
  const started = useRef(new Set<string>());
  const untie = useCallback((key: string, delay: number) => {
    if (started.current.has(key)) return;
    started.current.add(key);
    if (delay === 0) {
      setUntied((s) => new Set(s).add(key));
      return;
    }
    setUntying((s) => new Set(s).add(key));
    window.setTimeout(() => {
      setUntied((s) => new Set(s).add(key));
      setUntying((s) => {
        const n = new Set(s);
        n.delete(key);
        return n;
      });
    }, delay);
  }, []);
  return { untied, untying, untie };
}
