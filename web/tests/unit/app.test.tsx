import { render, screen } from '@testing-library/react';
import { App } from '@/app/App';

test('the page shows the product name', () => {
  render(<App />);
  expect(screen.getByText('ROVALT')).toBeInTheDocument();
});
