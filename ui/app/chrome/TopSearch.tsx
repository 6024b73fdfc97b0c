// The search field at the top: it opens the palette, and while the desk is
// filtered by a search or a label it shows that filter and a way to clear it.
import { Search, X } from 'lucide-react';
import { Kbd } from '../../components/controls';
import { labelDisplayName } from '../../model/labelText';
import { useMail, useMailApi, useTexts } from '../../views/port';
import './topSearch.css';

export function TopSearch() {
  const api = useMailApi();
  const { t } = useTexts();
  const query = useMail((s) => s.query.trim());
  const label = useMail((s) => {
    if (!s.labelFilter) return '';
    const found = s.mailbox?.labels.find((l) => l.id === s.labelFilter);
    return found ? labelDisplayName(found, t) : s.labelFilter;
  });
  const filter = [query, label].filter(Boolean).join(' · ');
  const clear = () => {
    api.getState().setQuery('');
    api.getState().setLabelFilter(null);
  };
  return (
    <div className="topbar__search topsearch" data-filtered={filter ? 'true' : undefined}>
      <button type="button" className="topsearch__open" onClick={() => api.getState().setCommandOpen(true)}>
        <Search size={14} />
        <span className={filter ? 'topsearch__text topsearch__text--filter' : 'topsearch__text'}>{filter || t('search.placeholder')}</span>
        {!filter && (
          <span className="topbar__keys">
            <Kbd>Ctrl</Kbd>
            <Kbd>K</Kbd>
          </span>
        )}
      </button>
      {filter && (
        <button type="button" className="topsearch__clear" aria-label={t('search.clear')} title={t('search.clear')} onClick={clear}>
          <X size={14} />
        </button>
      )}
    </div>
  );
}
