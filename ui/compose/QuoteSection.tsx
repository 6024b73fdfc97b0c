// The quoted letter below the text: folded, and shown as text (its HTML is shown by the letter view).
import { useState } from 'react';
import type { Quote } from '../model/types';
import { useI18n } from '../i18n/I18nProvider';

export function QuoteSection({ quote }: { quote: Quote }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  return (
    <section className="compose-quote" data-testid="compose-quote">
      <button type="button" onClick={() => setOpen(!open)} aria-expanded={open}>
        <span>
          {quote.from} · {quote.at}
        </span>
        <span className="compose-quote-toggle">{open ? t('compose.quoteHide') : t('compose.quoteShow')}</span>
      </button>
      {open && <blockquote>{quote.text}</blockquote>}
    </section>
  );
}
