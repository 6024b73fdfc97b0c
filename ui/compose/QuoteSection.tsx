// The quoted letter below the text, folded. Unfolded, an HTML letter is shown as the letter view
// shows it: cleaned, remote content blocked, its cid pictures in place; else its text.
import { useMemo, useState } from 'react';
import { openExternalUrl } from '../bridge/bridge';
import type { Account, Message, Quote } from '../model/types';
import { useI18n } from '../i18n/I18nProvider';
import { MailHtml } from '../letter/sanitise/MailHtml';
import { useLetterHtml } from '../letter/sanitise/useLetterHtml';

const links = {
  openWeb: (url: string) => void openExternalUrl(url),
  openMail: (address: string) => void openExternalUrl(`mailto:${address}`),
};

/** The quote's HTML as a letter: the replied message's own inline parts and server copy when known. */
function QuotedHtml({ html, replied, account }: { html: string; replied: Message | undefined; account: Account | undefined }) {
  const letter = useMemo<Message>(
    () => (replied ? { ...replied, html } : ({ id: 'quote', accountId: '', html, inline: [] } as unknown as Message)),
    [replied, html],
  );
  const shown = useLetterHtml(letter, account, false);
  return <MailHtml html={shown} className="compose-quote-html" {...links} />;
}

export function QuoteSection({ quote, replied, account }: { quote: Quote; replied?: Message; account?: Account }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const html = quote.html?.trim() ? quote.html : '';
  return (
    <section className="compose-quote" data-testid="compose-quote">
      <button type="button" onClick={() => setOpen(!open)} aria-expanded={open}>
        <span>
          {quote.from} · {quote.at}
        </span>
        <span className="compose-quote-toggle">{open ? t('compose.quoteHide') : t('compose.quoteShow')}</span>
      </button>
      {open && (html ? <QuotedHtml html={html} replied={replied} account={account} /> : <blockquote>{quote.text}</blockquote>)}
    </section>
  );
}
