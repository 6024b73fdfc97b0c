import { Button } from '../../components/controls';
import { useI18n } from '../../i18n';
import type { Message, Rule } from '../../model/types';
import {
  allowRule,
  blockRule,
  domainTarget,
  remoteBanner,
  senderTarget,
  unallowRule,
  unblockRule,
  type BannerButton,
  type RemoteChoice,
} from './remoteContent';
import './remoteBanner.css';

export interface RemoteBannerProps {
  message: Message;
  rules: readonly Rule[];
  choice: RemoteChoice;
  onChoice(choice: RemoteChoice): void;
  onSaveRule(rule: Rule): void;
  onDeleteRule(id: string): void;
}

const stateText = { listed: 'mail.remoteListed', allowed: 'mail.remoteShown', blocked: 'mail.remoteKept' } as const;
const buttonText: Record<BannerButton, string> = {
  show: 'mail.showRemote',
  hide: 'mail.hideRemote',
  'allow-sender': 'mail.allowSender',
  'unallow-sender': 'mail.unallowSender',
  'block-sender': 'mail.blockSender',
  'block-domain': 'mail.blockDomain',
  'unblock-sender': 'mail.unblockSender',
  'unblock-domain': 'mail.unblockDomain',
};

/** What a letter asked of other servers, and the reader's ways to show or block it. */
export function RemoteBanner({ message, rules, choice, onChoice, onSaveRule, onDeleteRule }: RemoteBannerProps) {
  const { t } = useI18n();
  const banner = remoteBanner(message, rules, choice);
  if (!banner) return null;
  const domain = domainTarget(banner.domain);
  const remove = (rule: Rule | undefined) => rule && onDeleteRule(rule.id);
  const act: Record<BannerButton, () => void> = {
    show: () => onChoice('show'),
    hide: () => onChoice('hide'),
    'allow-sender': () => onSaveRule(allowRule(message, t('mail.allowRule'), rules)),
    'unallow-sender': () => remove(unallowRule(message, rules)),
    'block-sender': () => onSaveRule(blockRule(message, senderTarget(message), t('mail.blockRule'), rules)),
    'block-domain': () => onSaveRule(blockRule(message, domain, t('mail.blockRule'), rules)),
    'unblock-sender': () => remove(unblockRule(senderTarget(message), rules)),
    'unblock-domain': () => remove(unblockRule(domain, rules)),
  };
  return (
    <div className={`remote-banner remote-banner--${banner.state}`} role="status" data-state={banner.state}>
      <p className="remote-banner__text">{t(stateText[banner.state])}</p>
      <div className="remote-banner__actions">
        {banner.buttons.map((button) => (
          <Button key={button} size="sm" variant="outline" onClick={act[button]} data-action={button}>
            {t(buttonText[button], { domain: banner.domain })}
          </Button>
        ))}
      </div>
    </div>
  );
}
