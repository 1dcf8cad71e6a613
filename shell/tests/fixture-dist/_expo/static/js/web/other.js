second script
