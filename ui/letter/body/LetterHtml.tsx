// A letter's HTML body as the reader sees it: cleaned, drawn in its own shadow root,
// remote content held back until the reader or a rule lets it through, cid pictures
// from the letter's inline parts, links handed to the system's browser or to compose.
import { openExternalUrl } from '../../bridge/bridge';
import type { Account, Message, Rule } from '../../model/types';
import { useLetter, useLetterApi } from '../port';
import { MailHtml } from '../sanitise/MailHtml';
import { RemoteBanner } from '../sanitise/RemoteBanner';
import { allowRemoteFor } from '../sanitise/remoteContent';
import { useLetterHtml } from '../sanitise/useLetterHtml';
import { useRemoteChoice } from '../sanitise/useRemoteChoice';

export interface LetterHtmlProps {
  message: Message;
  account: Account | undefined;
}

const noRules: readonly Rule[] = [];

export function LetterHtml({ message, account }: LetterHtmlProps) {
  const api = useLetterApi();
  const rules = useLetter((s) => s.mailbox?.rules ?? noRules);
  const [choice, setChoice] = useRemoteChoice(message.id);
  const html = useLetterHtml(message, account, allowRemoteFor(message, rules, choice));
  return (
    <>
      <RemoteBanner
        message={message}
        rules={rules}
        choice={choice}
        onChoice={setChoice}
        onSaveRule={(rule) => api.getState().saveRule(rule)}
        onDeleteRule={(id) => api.getState().deleteRule?.(id)}
      />
      <div data-testid="letter-html">
        <MailHtml html={html} openWeb={(url) => void openExternalUrl(url)} openMail={(address) => api.getState().openCompose({ to: address })} />
      </div>
    </>
  );
}
